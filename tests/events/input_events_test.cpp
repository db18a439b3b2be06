// SPDX-License-Identifier: GPL-3.0-or-later
// The producers: keyboard interrupt, mouse callback and joystick poll, fed
// through the virtual PC's devices.
#include <gtest/gtest.h>

#include "common/gameport.h"
#include "event_fixture.h"
#include "platform/input/bios_keyboard.h"
#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "player/events/private/events_state.h"

namespace {

using namespace vpc;
using Producers = EventsTest;

TEST_F(Producers, HeldKeyPostsOneKeyDownThenRepeatsAtTheTypematicRate) {
    keyboard().pressKey(scan::kRight);
    std::vector<std::pair<std::uint8_t, std::uint32_t>> got;
    for (int t = 0; t < 30; ++t) {
        runTicks(1);
        for (auto &e : drain()) {
            EXPECT_EQ(e.message, 0x4D00);
            got.emplace_back(e.code, e.when);
        }
    }
    keyboard().releaseKey(scan::kRight);
    runTicks(10);
    EXPECT_TRUE(drain().empty());  // the release is an EVT_KEYUP, not in the default mask

    // 250 ms, then 30 a second: a repeat every other tick.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> want{{EVT_KEYDOWN, 0}};
    for (std::uint32_t t = 15; t < 30; t += 2) want.emplace_back(EVT_KEYREPEAT, t);
    EXPECT_EQ(got, want);
}

TEST_F(Producers, ReleasesArePostedWhenTheMaskTakesThem) {
    TheEvents().SysEvtMask = 0xFFFF;
    keyboard().pressKey(scan::kEnter);
    keyboard().releaseKey(scan::kEnter);
    runTicks(1);
    auto got = drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].code, EVT_KEYUP);
    EXPECT_EQ(got[1].message, 0x1C00);
}

TEST_F(Producers, ModifiersPostNothingButShowInEvtMods) {
    struct Case {
        ScanKey key;
        std::uint8_t bit;
    };
    for (Case c : {Case{scan::kLShift, MOD_SHIFT}, Case{scan::kRShift, MOD_SHIFT},
                   Case{scan::kCtrl, MOD_CTRL}, Case{scan::kAlt, MOD_ALT},
                   Case{scan::kCapsLock, MOD_CAPS}}) {
        SCOPED_TRACE(c.key.code);
        keyboard().pressKey(c.key);
        runTicks(1);
        EXPECT_TRUE(drain().empty());
        EXPECT_EQ(TheEvents().EvtMods, c.bit);
        keyboard().pressKey(scan::kEsc);
        keyboard().releaseKey(scan::kEsc);
        runTicks(40);  // the held modifier no longer repeats once Esc was pressed
        auto got = drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].mods, c.bit);
        keyboard().releaseKey(c.key);
        runTicks(1);
        EXPECT_TRUE(drain().empty());
        EXPECT_EQ(TheEvents().EvtMods, 0);
    }
}

TEST_F(Producers, GreyKeysGiveTheSameEventsAsTheirKeypadTwins) {
    for (auto [grey, pad] :
         {std::pair{scan::kGreyLeft, scan::kLeft}, std::pair{scan::kGreyUp, scan::kUp},
          std::pair{scan::kGreyEnter, scan::kEnter}}) {
        keyboard().pressKey(grey);
        keyboard().releaseKey(grey);
        keyboard().pressKey(pad);
        keyboard().releaseKey(pad);
        runTicks(1);
        auto got = drain();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], got[1]);
        EXPECT_EQ(got[0].code, EVT_KEYDOWN);
        EXPECT_EQ(got[0].message, pad.code << 8);
    }
}

TEST_F(Producers, KillEventsGivesTheKeyboardBackToTheBios) {
    keyboard().pressKey(scan::kEsc);
    runTicks(1);
    EXPECT_FALSE(biosPeekKey());  // the player's handler does not chain
    TIM_UnInit();
    KillEvents();
    keyboard().releaseKey(scan::kEsc);
    keyboard().pressKey(*scanKeyByName("A"));
    machine.advance(kNanosPerMilli);
    EXPECT_EQ(biosPeekKey(), 0x1E61);
}

TEST_F(Producers, MouseMovesPostNothingButStampLaterEvents) {
    ASSERT_EQ(TheEvents().EquipFlg & 1, 1);
    EXPECT_EQ(TheEvents().MouseBtns, 3);
    mouse().moveTo(40, 50);
    runTicks(1);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(TheEvents().MouseX, 40);
    EXPECT_EQ(TheEvents().MouseY, 50);
    mouse().moveTo(500, -3);  // kept inside 0..319 x 0..199
    mouse().press(kMouseLeft | kMouseRight);
    runTicks(1);
    mouse().release(kMouseRight);
    mouse().press(kMouseMiddle);
    runTicks(1);
    auto got = drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (PostedEvent{EVT_MOUSEDOWN, 0x03, 0x03, 1, 319, 0, 0}));
    EXPECT_EQ(got[1], (PostedEvent{EVT_MOUSEUP, 0x02, 0x01, 2, 319, 0, 0}));
    EXPECT_EQ(got[2], (PostedEvent{EVT_MOUSEDOWN, 0x04, 0x05, 2, 319, 0, 0}));
    EXPECT_EQ(TheEvents().EvtMods, 0x05);
}

TEST_F(Producers, NoMouseDriverNoMouseEvents) {
    TIM_UnInit();
    KillEvents();
    mouse().setInstalled(false);
    TheEvents().MouseX = 160;
    InitEvents();
    TIM_Init();
    EXPECT_EQ(TheEvents().EquipFlg & 1, 0);
    mouse().moveTo(10, 10);
    mouse().press(kMouseLeft);
    runTicks(2);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(TheEvents().MouseX, 160);
}

TEST_F(Producers, JoystickHeldRightAndDownPostsOnlyRightFifteenTimesASecond) {
    GamePort &port = gamePort();
    port.connect(true);
    SetGamePad(100, 500, 100, 500);
    CalibrateGamePad();
    port.setStick(100, 100);
    TheEvents().Joypad = 2;
    runTicks(60);
    auto got = drain();
    ASSERT_EQ(got.size(), 15u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, EVT_KEYDOWN);
        EXPECT_EQ(got[i].message, 0x4D00);
        EXPECT_EQ(got[i].when, 4 * (i + 1));
    }

    // Order of preference: right, left, down, up, fire; button B alone nothing.
    struct Case {
        int x, y;
        bool a, b;
        std::uint16_t message;
    };
    for (Case c : {Case{-100, 100, true, false, 0x4B00}, Case{0, 100, true, false, 0x5000},
                   Case{0, -100, true, false, 0x4800}, Case{0, 0, true, true, 0x3900},
                   Case{0, 0, false, true, 0}}) {
        port.setStick(c.x, c.y);
        port.setButtons(c.a, c.b);
        runTicks(4);
        auto one = drain();
        if (c.message == 0) {
            EXPECT_TRUE(one.empty());
        } else {
            ASSERT_EQ(one.size(), 1u);
            EXPECT_EQ(one[0].message, c.message);
        }
    }
}

}  // namespace
