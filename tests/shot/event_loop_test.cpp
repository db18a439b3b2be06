// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop's handlers: keys and buttons in the three input modes.
#include "player/startup/event_loop.h"

#include "platform/machine/exit.h"
#include "player/events/events.h"
#include "player/events/private/events_state.h"
#include "player/shot/hotspots.h"
#include "player/shot/private/shot_state.h"
#include "shot_fixture.h"

namespace shottest {
namespace {

class EventLoopTest : public RunningShotFixture {
  protected:
    void SetUp() override {
        RunningShotFixture::SetUp();
        TheEvents().MouseX = 160;
        TheEvents().MouseY = 100;
    }
    // A shot in the given input mode whose events name what fired them.
    void shot(const char *mode) {
        run(std::string("event hotspot { polygon (0,0) (20,0) (20,20) (0,20) avenue goto \"SPOT\" "
                        "{ chance 1 } }\n") +
            "event hotspot { polygon (100,0) (120,0) (120,20) (100,20) avenue goto \"SPOT2\" { "
            "chance 1 } }\n"
            "event cancel { avenue goto \"CANCEL\" { chance 1 } }\n"
            "event digit 0 { avenue goto \"D0\" { chance 1 } }\n"
            "event digit 1 { avenue goto \"D1\" { chance 1 } }\n"
            "event digit 9 { avenue goto \"D9\" { chance 1 } }\n"
            "event up { avenue goto \"UP\" { chance 1 } }\n"
            "event down { avenue goto \"DOWN\" { chance 1 } }\n"
            "event left { avenue goto \"LEFT\" { chance 1 } }\n"
            "event right { avenue goto \"RIGHT\" { chance 1 } }\n");
        TheShotState().CurrentShot->In.ic_InputType =
            static_cast<std::int8_t>(std::string(mode) == "pointer"  ? 1
                                     : std::string(mode) == "cursor" ? 6
                                                                     : 0);
        if (TheShotState().CurrentShot->In.ic_InputType == 6)
            TheShotState().CurrentShot->CurrEvent =
                CalcButtonPaths(TheShotState().CurrentShot->Events);
    }
    static SysEvent key(int scan, bool repeat = false, std::uint8_t mods = 0) {
        SysEvent e{};
        e.EvtCode = repeat ? EVT_KEYREPEAT : EVT_KEYDOWN;
        e.EvtMessage = static_cast<std::uint16_t>(scan << 8);
        e.EvtMods = mods;
        e.EvtWhereX = 10;
        e.EvtWhereY = 10;
        return e;
    }
    std::string fired(int scan, bool repeat = false) {
        std::size_t before = shotsAsked().size();
        SysEvent e = key(scan, repeat);
        KeyEvent(&e);
        auto now = shotsAsked();
        return now.size() > before ? now.back() : "";
    }
};

TEST_F(EventLoopTest, KeysInEachMode) {
    struct Case {
        const char *mode;
        int scan;
        bool repeat;
        const char *fires;
    } cases[] = {
        {"pointer", 0x01, false, "CANCEL"}, {"pointer", 0x0E, false, "CANCEL"},
        {"pointer", 0x4A, false, "CANCEL"}, {"pointer", 0x53, false, "CANCEL"},
        {"pointer", 0x0B, false, "D0"},     {"pointer", 0x02, false, "D1"},
        {"pointer", 0x0A, false, "D9"},     {"pointer", 0x1C, false, "SPOT"},
        {"pointer", 0x39, false, "SPOT"},   {"pointer", 0x4E, false, "SPOT"},
        {"pointer", 0x01, true, ""},        {"pointer", 0x4C, false, ""},
        {"pointer", 0x48, false, ""},       {"keypad", 0x48, false, "UP"},
        {"keypad", 0x10, false, "UP"},      {"keypad", 0x50, false, "DOWN"},
        {"keypad", 0x1E, false, "DOWN"},    {"keypad", 0x4B, false, "LEFT"},
        {"keypad", 0x18, false, "LEFT"},    {"keypad", 0x4D, false, "RIGHT"},
        {"keypad", 0x19, false, "RIGHT"},   {"keypad", 0x47, false, ""},
        {"keypad", 0x4C, false, ""},        {"keypad", 0x48, true, ""},
        {"keypad", 0x1C, false, "SPOT"},    {"keypad", 0x01, false, "CANCEL"},
        {"cursor", 0x1C, false, "SPOT"},    {"cursor", 0x4D, false, ""},
        {"cursor", 0x03, false, ""},
    };
    for (const auto &c : cases) {
        shot(c.mode);
        EXPECT_EQ(fired(c.scan, c.repeat), c.fires)
            << c.mode << " scan " << c.scan << (c.repeat ? " repeat" : "");
    }
}

TEST_F(EventLoopTest, CursorKeysMoveTheBoxOnlyOnKeyDown) {
    shot("cursor");
    EventList *first = TheShotState().CurrentShot->CurrEvent;
    ASSERT_EQ(first, event(0));
    fired(0x4D, true);  // a repeat is ignored
    EXPECT_EQ(TheShotState().CurrentShot->CurrEvent, first);
    fired(0x4D);
    EXPECT_EQ(TheShotState().CurrentShot->CurrEvent, event(1));
    EXPECT_EQ(fired(0x39), "SPOT2");
}

TEST_F(EventLoopTest, PointerKeysMoveThePointerTwoPixelsWithinTheScreen) {
    shot("pointer");
    struct Case {
        int scan, x, y, toX, toY;
        bool repeat;
    } cases[] = {
        {0x4D, 315, 100, 317, 100, false}, {0x4D, 317, 100, 319, 100, true},
        {0x4D, 319, 100, 319, 100, false}, {0x4D, 318, 100, 318, 100, true},
        {0x19, 10, 10, 12, 10, false},     {0x4B, 2, 10, 0, 10, false},
        {0x18, 1, 10, 1, 10, false},       {0x48, 10, 1, 10, 1, false},
        {0x10, 10, 5, 10, 3, true},        {0x50, 10, 197, 10, 199, false},
        {0x1E, 10, 198, 10, 198, false},   {0x47, 10, 10, 8, 8, false},
        {0x49, 10, 10, 12, 8, false},      {0x4F, 10, 10, 8, 12, false},
        {0x51, 10, 10, 12, 12, false},     {0x51, 318, 198, 318, 198, false},
    };
    for (const auto &c : cases) {
        TheEvents().MouseX = static_cast<std::int16_t>(c.x);
        TheEvents().MouseY = static_cast<std::int16_t>(c.y);
        fired(c.scan, c.repeat);
        EXPECT_EQ(TheEvents().MouseX, c.toX) << "scan " << c.scan << " from " << c.x << "," << c.y;
        EXPECT_EQ(TheEvents().MouseY, c.toY) << "scan " << c.scan << " from " << c.x << "," << c.y;
    }
}

TEST_F(EventLoopTest, CtrlEscQuitsInEveryModeButNotOnRepeatsOutsidePointerMode) {
    struct Case {
        const char *mode;
        bool repeat, quits;
    } cases[] = {{"pointer", false, true}, {"pointer", true, true}, {"cursor", false, true},
                 {"cursor", true, false},  {"keypad", false, true}, {"keypad", true, false}};
    for (const auto &c : cases) {
        shot(c.mode);
        vpc::pc().console().clearOutput();
        SysEvent e = key(0x01, c.repeat, MOD_CTRL);
        bool quit = false;
        try {
            KeyEvent(&e);
        } catch (const vpc::ProgramExit &) {
            quit = true;
        }
        EXPECT_EQ(quit, c.quits) << c.mode << (c.repeat ? " repeat" : "");
        const std::string &out = vpc::pc().console().output();
        if (quit) {
            EXPECT_EQ(out.substr(out.size() - 14), "User Aborted.\n");
        }
    }
}

TEST_F(EventLoopTest, ButtonsAndScheduledEvents) {
    shot("pointer");
    SysEvent both{};
    both.EvtCode = EVT_MOUSEDOWN;
    both.EvtMessage = 0x03;
    both.EvtWhereX = 110;
    both.EvtWhereY = 10;
    MouseEvent(&both);
    SysEvent middle = both;
    middle.EvtMessage = 0x04;
    MouseEvent(&middle);
    EXPECT_EQ(shotsAsked(), (std::vector<std::string>{"SPOT2", "CANCEL"}));

    SysEvent sched{};
    sched.EvtCode = EVT_SCHED;
    TimeOutEvent(&sched);  // carries no event: nothing
    sched.EvtCtl = reinterpret_cast<EvtCtlValue>(event(3));
    TimeOutEvent(&sched);
    EXPECT_EQ(shotsAsked().back(), "D0");
}

TEST_F(EventLoopTest, APassTakesOneEventAndAnEmptyQueueTakesNone) {
    shot("pointer");
    FlushEvents();
    EXPECT_EQ(EventLoopPass(), 0);
    SysEvent e = key(0x02);
    QueueEvt(&e);
    SysEvent up{};
    up.EvtCode = EVT_KEYUP;  // outside the loop's mask: dropped
    QueueEvt(&up);
    EXPECT_EQ(EventLoopPass(), EVT_KEYDOWN);
    EXPECT_EQ(shotsAsked().back(), "D1");
    EXPECT_EQ(EventLoopPass(), 0);
}

}  // namespace
}  // namespace shottest
