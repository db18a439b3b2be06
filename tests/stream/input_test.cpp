// SPDX-License-Identifier: GPL-3.0-or-later
// Input tables: keys switch streams and stop them, entries test and change the
// stream scores, a wait-flagged table pauses playback, Ctrl+Esc aborts.
#include <cstring>

#include "player/shot/scores.h"
#include "stream_fixture.h"

namespace streamtest {
namespace {

using Input = StreamTest;

constexpr std::uint8_t kLeft = 0x4B, kRight = 0x4D, kEnter = 0x1C, kEsc = 0x01, kSpace = 0x39;

// Pictures of streams 1 and 2 every 10 ticks, paced by an empty rectangle of
// stream 0 (frames of other streams are skipped without waiting); Left picks 1,
// Right picks 2, Enter stops with event 3.
std::string branching() {
    std::string s =
        "screen width 320 height 200 depth 8\n"
        "input slot 0\n"
        "on left switch 1 stays\n"
        "on right switch 2 stays\n"
        "on select stop 3 stays\n";
    for (int i = 0; i < 20; ++i) {
        s += "picture one.png at " + std::to_string(10 * i) + " rect 0 0 8 0 palette none show 0\n";
        s += "picture one.png at " + std::to_string(10 * i) + " stream 1\n";
        s += "picture two.png at " + std::to_string(10 * i) + " stream 2\n";
    }
    return s + "end\n";
}

TEST_F(Input, LeftAndRightSwitchStreamsAndEnterStopsWithItsEvent) {
    Image one = pattern(320, 200, 256, 1), two = pattern(320, 200, 256, 2);
    savePng("one.png", one);
    savePng("two.png", two);
    build(branching());
    mode256();
    keyAt(25, kLeft);
    keyAt(55, kRight);
    keyAt(85, kEnter);
    EXPECT_EQ(play(), 3);
    EXPECT_TRUE(frameAt(50)->pixels == render(one, 0, 0));
    EXPECT_TRUE(screen() == render(two, 0, 0));
    EXPECT_LT(TheStream().XLNFrames, 40);  // stopped well before the end
}

TEST_F(Input, CtrlEscEndsThePlayerWithUserAborted) {
    Image one = pattern(320, 200, 256, 1), two = pattern(320, 200, 256, 2);
    savePng("one.png", one);
    savePng("two.png", two);
    build(branching());
    mode256();
    keyAt(30, kEsc, MOD_CTRL);
    EXPECT_EQ(play(), -100);  // the program ended with code 0
    EXPECT_NE(machine->console().output().find("User aborted."), std::string::npos);
}

TEST_F(Input, AWaitFlaggedTablePausesUntilAKeyActs) {
    Image a = pattern(320, 200, 256, 1);
    savePng("a.png", a);
    build(
        "screen width 320 height 200 depth 8\n"
        "input slot 0 wait\n"
        "on select stop 7 once\n"
        "picture a.png at 0\n"
        "end\n");
    mode256();
    keyAt(100, kLeft);   // acts on nothing: still waiting
    keyAt(300, kSpace);  // Space selects too
    EXPECT_EQ(play(), 7);
    EXPECT_GE(TheEvents().TimerTick, 300u);
    EXPECT_EQ(TheStream().XLNFrames, 1);  // the picture after the table was never reached
}

// A wait no key can end does not wait: the tables the keys reach have no key
// entry that stops the stream (none at all, only score changes, a stop only at
// `nokey`, which a wait never offers); the stream plays on. A key that
// switches to a table with a stop still makes it wait for that key.
TEST_F(Input, AWaitNoKeyCanEndDoesNotWait) {
    Image a = pattern(320, 200, 256, 1);
    savePng("a.png", a);
    struct Case {
        const char *tables;
        int stop;
        bool waits;  // for the keys 300 (Left) and 400 (Enter) ticks after the start
    } cases[] = {
        {"input slot 0 wait\n", 0, false},
        {"input slot 0 wait\non select inc 1 stays\non nokey inc 2 stays\n", 0, false},
        {"input slot 0 wait\non nokey stop 7 once\n", 7, false},
        {"input slot 1\non select stop 7 once\ninput slot 0 wait\non left switch 1 stays\n", 7,
         true},
    };
    for (const Case &c : cases) {
        InitScores();
        build(std::string("screen width 320 height 200 depth 8\n") + c.tables +
              "picture a.png at 0\npicture a.png at 10\npicture a.png at 20\nend\n");
        mode256();
        const std::int64_t start = machine->ticks();
        keyAt(start + 300, kLeft);
        keyAt(start + 400, kEnter);
        EXPECT_EQ(play(), c.stop) << c.tables;
        EXPECT_EQ(machine->ticks() - start >= 300, c.waits) << c.tables;
    }
    InitScores();
}

// XLDoEvent on hand-made tables: bindings, tests and actions.
class Entries : public StreamTest {
  protected:
    void entry(int slot, int code, std::uint8_t type, std::uint8_t arg, std::uint8_t test = 0,
               std::uint8_t score = 0, std::uint8_t value = 0) {
        std::uint8_t *e = TheStream().XLInput[slot] + 16 + 5 * code;
        e[0] = type, e[1] = arg, e[2] = test, e[3] = score, e[4] = value;
    }
    void SetUp() override {
        StreamTest::SetUp();
        std::memset(TheStream().XLInput, 0, sizeof TheStream().XLInput);
        std::memset(TheStream().XLScores, 0, sizeof TheStream().XLScores);
        TheStream().XLCurStream = 0;
        TheStream().XLStopNow = 0;
        TheStream().XLFrameNum = 0;
    }
};

TEST_F(Entries, OneShotFrameBoundAndStayingEntries) {
    entry(0, 1, 0x04, 2);  // one-shot: inc score 2
    XLDoEvent(0, 1);
    XLDoEvent(0, 1);
    EXPECT_EQ(TheStream().XLScores[2], 1);
    EXPECT_EQ(TheStream().XLInput[0][16 + 5], 0);  // cleared

    entry(0, 2, 0x14, 3);  // stays
    for (int i = 0; i < 3; ++i) XLDoEvent(0, 2);
    EXPECT_EQ(TheStream().XLScores[3], 3);

    entry(1, 3, 0x24, 4);  // frame-bound to frame 5 of slot 1's input frame
    TheStream().XLInput[1][11] = 5;
    TheStream().XLFrameNum = 4;
    XLDoEvent(1, 3);
    EXPECT_EQ(TheStream().XLScores[4], 0);
    TheStream().XLFrameNum = 5;
    XLDoEvent(1, 3);
    XLDoEvent(1, 3);
    EXPECT_EQ(TheStream().XLScores[4], 2);
}

struct ActionCase {
    std::uint8_t action, arg;
    std::uint16_t before, score0, after;
};

TEST_F(Entries, ScoreActionsClampAtZeroAndWrapAtTheTop) {
    const ActionCase cases[] = {
        {3, 1, 9, 0, 0},     {4, 1, 65535, 0, 0}, {5, 1, 0, 0, 0},  {5, 1, 4, 0, 3},
        {6, 1, 65533, 0, 2}, {7, 1, 3, 0, 0},     {7, 1, 9, 0, 4},  {8, 1, 10, 7, 17},
        {9, 1, 10, 12, 0},   {9, 1, 10, 3, 7},    {4, 12, 1, 0, 1},  // index above 9: nothing
    };
    for (const ActionCase &c : cases) {
        TheStream().XLScores[0] = c.score0;
        TheStream().XLScores[1] = c.before;
        entry(0, 4, static_cast<std::uint8_t>(0x10 | c.action), c.arg);
        TheStream().XLCurStream = 5;  // only slot 5, so slot 0 acts once here
        XLDoEvent(0, 4);
        EXPECT_EQ(TheStream().XLScores[1], c.after)
            << "action " << int(c.action) << " on " << c.before;
    }
}

TEST_F(Entries, TestsCompareScoresUnsigned) {
    struct Case {
        std::uint8_t test, score, value;
        bool acts;
    } cases[] = {
        {1, 1, 4, false},  {1, 1, 5, true},   {2, 1, 4, true}, {2, 1, 5, false}, {3, 1, 6, true},
        {4, 1, 2, true},   {5, 1, 3, true},   {6, 3, 1, true}, {6, 1, 3, false}, {7, 1, 0, false},
        {1, 10, 0, false}, {4, 1, 10, false},  // score indices above 9 never hold
    };
    for (const Case &c : cases) {
        std::memset(TheStream().XLScores, 0, sizeof TheStream().XLScores);
        TheStream().XLScores[1] = 5, TheStream().XLScores[2] = 5, TheStream().XLScores[3] = 1;
        TheStream().XLStopNow = 0;
        entry(0, 5, 0x12, 9, c.test, c.score, c.value);
        XLDoEvent(0, 5);
        EXPECT_EQ(TheStream().XLStopNow != 0, c.acts)
            << "test " << int(c.test) << " " << int(c.score) << " " << int(c.value);
        if (c.acts) {
            EXPECT_EQ(TheStream().XLStopEvt, 9);
        }
    }
}

TEST_F(Input, NoKeyEntriesActAndStreamZeroActsTwice) {
    Image a = pattern(320, 200, 256, 1);
    savePng("a.png", a);
    build(
        "screen width 320 height 200 depth 8\n"
        "input slot 0\n"
        "on nokey inc 2 stays\n"
        "picture a.png at 0\n"
        "picture a.png at 10\n"
        "end\n");
    mode256();
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(TheStream().XLScores[2], 6);  // three checks, each with both calls on slot 0
}

TEST_F(Input, ScoresComeFromTheStoreAndGoBack) {
    InitScores();
    Store("NXL-SCORE2", "5");
    Store("NXL-SCORE9", "40000");
    savePng("a.png", pattern(320, 200, 256, 1));
    build(
        "screen width 320 height 200 depth 8\n"
        "input slot 0\n"
        "on always inc 2 once\n"  // once per input frame received
        "on nokey add5 9 once\n"
        "picture a.png at 0\n"
        "end\n");
    mode256();
    EXPECT_EQ(play(), 0);
    EXPECT_STREQ(DeRef("$NXL-SCORE2"), "6");
    EXPECT_STREQ(DeRef("$NXL-SCORE9"), "-25531");  // 40005 as a signed 16-bit number
    EXPECT_STREQ(DeRef("$NXL-SCORE0"), "0");
}

}  // namespace
}  // namespace streamtest

#include "player/events/private/events_state.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"
#include "player/shot/shot_runner.h"
#include "player/stream/private/stream_state.h"
#include "tools/shot/shot_source.h"

namespace streamtest {
namespace {

TEST_F(Input, AShotsStreamStopsWithThreeAndTheLastDigitThreeEventFiresNext) {
    Image one = pattern(320, 200, 256, 1), two = pattern(320, 200, 256, 2);
    savePng("one.png", one);
    savePng("two.png", two);
    build(branching(), "FILM.NXL");
    std::vector<std::uint8_t> shot;
    std::string error;
    ASSERT_TRUE(qvxtool::CompileShotSource(
        "test.txt",
        R"(backdrop { file "FILM.NXL" type stream } input { mode pointer }
           event digit 3 { avenue goto "A.SHT" { } }
           event digit 0 { avenue goto "B.SHT" { } }
           event digit 3 { avenue goto "C.SHT" { } })",
        shot, error))
        << error;
    write("S.SHT", shot);
    mode256();
    keyAt(25, kRight);
    keyAt(45, kEnter);
    ASSERT_EQ(ExecuteShot("S.SHT"), 0);
    EXPECT_TRUE(screen() == render(two, 0, 0));
    // The stream's stop event is scheduled for the next tick: the third event.
    EventList *third = TheShotState().CurrentShot->Events->NextEv->NextEv;
    machine->advance(vpc::ticksToNanos(2));
    SysEvent e{};
    ASSERT_EQ(GetNextEvent(&e, EvtBit(EVT_SCHED)), EVT_SCHED);
    EXPECT_EQ(e.EvtCtl, reinterpret_cast<EvtCtlValue>(third));
}

}  // namespace
}  // namespace streamtest
