// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/game_port.h"
#include "player/events/private/events_state.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "startup_fixture.h"

namespace startup_test {
namespace {

const std::string kTestLine = "\x10 Testing Joystick/Gamepad: (A = Done, B = Again)\n";
const std::string kReady = "\n  Joystick/Gamepad ready to use!\n";

std::size_t count(const std::string &s, const std::string &what) {
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST_F(PlayerRun, JoystickCalibrationWithAgainAndDone) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    run({"-j"}, 432, {}, [this] {
        auto &gp = vpc::gamePort();
        gp.connect(true);
        gp.setStick(-100, -100);
        auto at = [this](int tick, std::function<void()> f) {
            machine_->events().addAt(vpc::ticksToNanos(tick), std::move(f));
        };
        auto buttons = [](bool a, bool b) { return [=] { vpc::gamePort().setButtons(a, b); }; };
        at(5, buttons(true, false));  // upper left
        at(8, buttons(false, false));
        at(10, [] { vpc::gamePort().setStick(100, 100); });
        at(12, buttons(true, false));  // lower right
        at(15, buttons(false, false));
        at(20, [] { vpc::gamePort().setStick(0, 0); });
        at(45, buttons(false, true));  // B: again
        at(47, buttons(false, false));
        at(50, [] { vpc::gamePort().setStick(-100, -100); });
        at(60, buttons(true, false));
        at(63, buttons(false, false));
        at(65, [] { vpc::gamePort().setStick(100, 100); });
        at(70, buttons(true, false));
        at(73, buttons(false, false));
        at(75, [] { vpc::gamePort().setStick(100, 0); });
        at(120, buttons(true, false));  // A: done
        at(123, buttons(false, false));
    });
    const std::string round =
        "  Select Upper Left position and press Fire.\n"
        "  Select Lower Right position and press Fire.\n"
        "  Joystick/Gamepad now calibrated.\n" +
        kTestLine;
    auto start = output_.find("\x10 Joystick/Gamepad Enabled.\n" + round);
    ASSERT_NE(start, std::string::npos) << output_;
    EXPECT_EQ(count(output_, round), 2u);
    auto end = output_.find(kReady);
    ASSERT_NE(end, std::string::npos) << output_;
    // The last test pass shows the stick held right.
    std::string test = output_.substr(output_.rfind(kTestLine) + kTestLine.size());
    test = test.substr(0, test.find(kReady));
    EXPECT_EQ(count(test, "None"), 0u);
    // The first test pass saw the stick at rest.
    std::string first = output_.substr(output_.find(kTestLine) + kTestLine.size());
    first = first.substr(0, first.find("  Select Upper Left"));
    EXPECT_GT(count(first, "\b\b\b\b\bNone "), 0u);
    EXPECT_TRUE(first.ends_with("\n")) << first;
    EXPECT_TRUE(test.ends_with("\b\b\b\b\bRight")) << test;
    EXPECT_EQ(TheEvents().Joypad, 2);
    EXPECT_NE(output_.find(kReady + "\x10 CD-ROM Drive 'D:' Volume: TORVA1\n"), std::string::npos);
}

TEST_F(PlayerRun, JoystickWithoutADeviceIsLeftOff) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    run({"-j"}, 432, {}, [] {});
    EXPECT_NE(output_.find("\x10 Joystick/Gamepad Enabled.\n"
                           "  Select Upper Left position and press Fire.\n"
                           "  Joystick/Gamepad not found.\n"
                           "\x10 CD-ROM Drive 'D:' Volume: TORVA1\n"),
              std::string::npos)
        << output_;
    EXPECT_EQ(TheEvents().Joypad, 0);
    // Giving up on the stick leaves the mouse as it was found.
    EXPECT_NE(output_.find("\x10 Mouse found.\n"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("Mouse (or Driver) not found"), std::string::npos) << output_;
    EXPECT_EQ(TheEvents().MouseX, 319)
        << "the pointer does not start where the mouse driver put it";
    EXPECT_EQ(TheEvents().MouseY, 100)
        << "the pointer does not start where the mouse driver put it";
}

TEST_F(PlayerRun, StoredCalibrationNeedsNoTest) {
    std::string cfg = configText("486 DX", kDigitalOff, kMidiOff);
    cfg.replace(cfg.find("0 0 0 0 0"), 9, "1 12 245 9 240");
    put("c/TORVA.CFG", cfg);
    run({}, 432, {}, [] {});
    EXPECT_NE(output_.find(
                  "\x10 Joystick/Gamepad Enabled.\n  Joystick/Gamepad ready to use!\n\x10 CD-ROM"),
              std::string::npos)
        << output_;
    EXPECT_EQ(TheEvents().Joypad, 2);
    EXPECT_EQ(TheStartup().config.x2, 245);
}

}  // namespace
}  // namespace startup_test
