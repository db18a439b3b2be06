// SPDX-License-Identifier: GPL-3.0-or-later
// The game port model and the game-port routines on top of it.
#include "common/gameport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/host/headless/script.h"
#include "platform/host/host_input.h"
#include "platform/input/game_port.h"

namespace {

using namespace vpc;

class GamePortTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        gamePort();  // on the bus, nothing plugged in
        // A running tick, as in the programs: a wait moves on a tick at most.
        machine.events().addPeriodic(kTickHz, [] {});
    }
    // Counts how long each axis bit stays high after a start, over `reads` reads.
    std::pair<int, int> axisCounts(int reads = 1000) {
        outp(kGamePortAddress, 0);
        int x = 0, y = 0;
        for (int i = 0; i < reads; ++i) {
            std::uint8_t b = inp(kGamePortAddress);
            x += b & 1;
            y += (b >> 1) & 1;
        }
        return {x, y};
    }
    void runScript(const std::string &text) {
        std::vector<ScriptStep> steps;
        std::string error;
        ASSERT_TRUE(parseInputScript(text, "test", steps, error)) << error;
        scheduleInputScript(machine, std::move(steps));
    }
};

TEST_F(GamePortTest, AxisBitsStayHighForReadsProportionalToThePosition) {
    GamePort &port = gamePort();
    EXPECT_EQ(inp(kGamePortAddress), 0xFF);  // nothing connected
    port.connect(true);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{-100, 100}, std::pair{50, -25}}) {
        port.setStick(x, y);
        EXPECT_EQ(axisCounts(), std::pair(300 + 2 * x, 300 + 2 * y));
    }
    port.setButtons(false, false);
    EXPECT_EQ(inp(kGamePortAddress) & 0x30, 0x30);
    port.setButtons(true, false);
    EXPECT_EQ(inp(kGamePortAddress) & 0x30, 0x20);
    port.setButtons(true, true);
    EXPECT_EQ(inp(kGamePortAddress) & 0xF0, 0xC0);
}

TEST_F(GamePortTest, ReadsCostBusTimeChargedAtTheNextStart) {
    gamePort().connect(true);
    Nanos t = machine.now();
    axisCounts(1000);
    outp(kGamePortAddress, 0);
    EXPECT_EQ(machine.now() - t, 1000 * GamePort::kReadNanos);
}

TEST_F(GamePortTest, CalibrationArithmetic) {
    SetGamePad(100, 500, 120, 520);
    CalibrateGamePad();
    EXPECT_EQ(JoyLeft, 225);
    EXPECT_EQ(JoyRight, 375);
    EXPECT_EQ(JoyUp, 240);
    EXPECT_EQ(JoyDown, 400);
    EXPECT_EQ(JoyLoops, 440);
    EXPECT_EQ(JoyX1, 225);
    EXPECT_EQ(JoyY2, 400);

    // Calibrating again from the thresholds gives them back, within rounding.
    for (auto c : {std::vector<std::int16_t>{225, 375, 240, 400},
                   std::vector<std::int16_t>{101, 499, 7, 1001}}) {
        SetGamePad(c[0], c[1], c[2], c[3]);
        CalibrateGamePad();
        std::int16_t l = JoyLeft, r = JoyRight, u = JoyUp, d = JoyDown;
        SetGamePad(l, r, u, d);
        CalibrateGamePad();
        EXPECT_NEAR(JoyLeft, l, 1);
        EXPECT_NEAR(JoyRight, r, 1);
        EXPECT_NEAR(JoyUp, u, 1);
        EXPECT_NEAR(JoyDown, d, 1);
    }
}

TEST_F(GamePortTest, CalibrateThenReadThroughThePort) {
    // Upper left with fire, let go, lower right with fire, then centre.
    runScript(
        "0 joy -100 -100\n"
        "30 joy -100 -100 A\n"
        "+10 joy 100 100\n"
        "+30 joy 100 100 A\n"
        "+10 joy 0 0\n");
    EXPECT_EQ(MeasureUpperLeft(), 0);
    EXPECT_EQ(JoyX1, 100);
    EXPECT_EQ(JoyY1, 100);
    EXPECT_EQ(MeasureLowerRight(), 0);
    EXPECT_EQ(JoyX2, 500);
    EXPECT_EQ(JoyY2, 500);
    EXPECT_GE(machine.now(), ticksToNanos(70));
    CalibrateGamePad();
    EXPECT_EQ(JoyLoops, 415);

    struct Case {
        int x, y;
        bool a, b;
        int bits;
    };
    GamePort &port = gamePort();
    for (Case c : {Case{0, 0, false, false, 0}, Case{30, -30, false, false, 0},
                   Case{-100, 0, false, false, JOY_LEFT}, Case{100, 0, false, false, JOY_RIGHT},
                   Case{0, 100, false, false, JOY_DOWN}, Case{0, -100, false, false, JOY_UP},
                   Case{100, -100, true, true, JOY_RIGHT | JOY_UP | 0x30},
                   Case{0, 0, false, true, JOY_BUTTON_B},
                   // Past the read's end on both axes, as a stick in its corner is.
                   Case{100, 100, false, false, JOY_RIGHT | JOY_DOWN},
                   Case{100, 100, true, false, JOY_RIGHT | JOY_DOWN | JOY_BUTTON_A}}) {
        port.setStick(c.x, c.y);
        port.setButtons(c.a, c.b);
        EXPECT_EQ(ReadGamePad(), c.bits) << c.x << "," << c.y;
        EXPECT_EQ(JoyBits, c.bits);
        EXPECT_EQ(inst::ReadGamePad(), c.bits);
    }
    // Unplugged after calibrating, the port reads all ones: no stick, not right and down.
    port.connect(false);
    EXPECT_EQ(ReadGamePad(), 0) << "an empty port reads as a direction";
    EXPECT_EQ(inst::ReadGamePad(), 0) << "an empty port reads as a direction";
}

TEST_F(GamePortTest, PlayerGivesUpOnlyWhenNothingIsConnected) {
    JoyX1 = JoyY1 = JoyX2 = JoyY2 = 7;
    Nanos t = machine.now();
    EXPECT_EQ(MeasureUpperLeft(), 1);
    EXPECT_EQ(JoyX1 | JoyY1 | JoyX2 | JoyY2, 0);
    EXPECT_GE(machine.now() - t, 6 * kNanosPerSecond);  // a few seconds of trying
    EXPECT_EQ(MeasureLowerRight(), 1);

    // A stick that is there keeps the player waiting for fire, however long.
    runScript("0 joy 0 0\n3000 joy 0 0 A\n");
    EXPECT_EQ(MeasureUpperLeft(), 0);
    EXPECT_GE(machine.now(), ticksToNanos(3000));
}

TEST_F(GamePortTest, InstallerGivesUpAfterSixHundredMeasurements) {
    runScript("0 joy -50 -50\n");
    JoyX2 = JoyY2 = 9;
    EXPECT_EQ(inst::MeasureUpperLeft(), 1);
    EXPECT_EQ(JoyX1 | JoyY1 | JoyX2 | JoyY2, 0);
    runScript(std::to_string(machine.ticks() + 60) + " joy -50 -50 A\n");
    EXPECT_EQ(inst::MeasureUpperLeft(), 0);
    EXPECT_EQ(JoyX1, 200);
}

// Whether a stick is plugged in at start: the profile decides, and by default
// the host does (a headless host has none); hot-plugging from the host only
// counts when the profile leaves it to the host.
TEST(GamePortPresence, ProfileOrHostDecides) {
    struct StickHost : HeadlessHost {
        bool stick = false;
        bool hasJoystick() const override { return stick; }
    };
    struct Case {
        JoystickSetting setting;
        bool hostHasOne;
        bool present;
        bool afterUnplug;  // the host reports the stick removed
        bool afterPlug;    // then plugged in again
    };
    for (const Case &c : {
             Case{JoystickSetting::FromHost, false, false, false, true},
             Case{JoystickSetting::FromHost, true, true, false, true},
             Case{JoystickSetting::Present, false, true, true, true},
             Case{JoystickSetting::Absent, true, false, false, false},
         }) {
        StickHost host;
        host.stick = c.hostHasOne;
        MachineProfile profile;
        profile.joystick = c.setting;
        Machine m(host, profile);
        setCurrentMachine(&m);
        m.device<GamePort>();  // as the host's set-up brings it up
        const std::string what =
            std::to_string(static_cast<int>(c.setting)) + "/" + std::to_string(c.hostHasOne);
        EXPECT_EQ(inp(kGamePortAddress) != 0xFF, c.present) << what;
        hostStickConnected(m, false);
        EXPECT_EQ(gamePort().connected(), c.afterUnplug) << what;
        hostStickConnected(m, true);
        EXPECT_EQ(gamePort().connected(), c.afterPlug) << what;
        // An input script's "joy" plugs a stick in as the host would.
        hostStickConnected(m, false);
        std::vector<ScriptStep> steps;
        std::string error;
        ASSERT_TRUE(parseInputScript("0 joy 10 10\n", "test", steps, error)) << error;
        scheduleInputScript(m, std::move(steps));
        m.advance(ticksToNanos(1));
        EXPECT_EQ(gamePort().connected(), c.afterPlug) << what;
        setCurrentMachine(nullptr);
    }
}

}  // namespace
