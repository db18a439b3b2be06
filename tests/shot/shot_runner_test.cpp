// SPDX-License-Identifier: GPL-3.0-or-later
// ExecuteShot: loading, redirects, failures, streams and the time-out arithmetic.
#include "player/shot/shot_runner.h"

#include "platform/machine/exit.h"
#include "player/events/events.h"
#include "player/shot/private/shot_state.h"
#include "shot_fixture.h"

namespace shottest {
namespace {

using RunnerTest = RunningShotFixture;

TEST(ShotRunner, TimeOutTicks) {
    struct Case {
        int secs, tenths;
        std::uint32_t ticks;
    } cases[] = {{0, 0, 72},
                 {2, 5, 252},
                 {0, -5, 36},
                 {10, 9, 856},
                 {0, 1000, 72 + 646}};  // 72000 wraps in 16 bits
    for (const auto &c : cases) {
        Event ev{};
        ev.ev_Secs = static_cast<std::int16_t>(c.secs);
        ev.ev_Tenths = static_cast<std::int16_t>(c.tenths);
        EXPECT_EQ(TimeOutTicks(ev), c.ticks) << c.secs << " " << c.tenths;
    }
}

TEST_F(RunnerTest, StreamStopEventsSelectTheLastEventOfTheirDigit) {
    run("event digit 3 { } event digit 0 { } event digit 3 { } event digit 1 { }");
    EXPECT_EQ(GetEventPtr(TheShotState().CurrentShot->Events, 3), event(2));
    EXPECT_EQ(GetEventPtr(TheShotState().CurrentShot->Events, 0), event(1));
    EXPECT_EQ(GetEventPtr(TheShotState().CurrentShot->Events, 9), nullptr);
    EXPECT_EQ(GetEventPtr(TheShotState().CurrentShot->Events, 12), nullptr);
    EXPECT_EQ(GetEventPtr(TheShotState().CurrentShot->Events, -1), nullptr);
}

TEST_F(RunnerTest, AMissingOrUnreadableShotLeavesThePreviousOneRunning) {
    run("event digit 1 { }", "OLD.SHT");
    Shot *old = TheShotState().CurrentShot;
    EXPECT_EQ(ExecuteShot("MISSING.SHT"), -1);
    EXPECT_EQ(TheShotState().CurrentShot, old);
    EXPECT_NE(
        log().find("Shot = MISSING.SHT\n\rScores:\n\ropen failed ErrNo = 2\n\rLoadShot failed\n\r"
                   "*Error opening shot MISSING.SHT in shot OLD.SHT\n"),
        std::string::npos)
        << log();
    put("BIG.SHT", std::string(32768, 'x'));
    EXPECT_EQ(ExecuteShot("BIG.SHT"), -1);
    EXPECT_NE(log().find("shot file too long (32768 bytes)\n\r"), std::string::npos);
    EXPECT_EQ(TheShotState().CurrentShot, old);
}

TEST_F(RunnerTest, ScriptsRedirectBeforeTheShotRuns) {
    run("", "OLD.SHT");
    putBytes(
        "FIRST.SHT",
        compile(
            R"(backdrop { file "F.LBM" } input { mode pointer } script { goto "SECOND.SHT" })"));
    putBytes("SECOND.SHT", compile(R"(backdrop { file "S.LBM" } input { mode pointer }
                                      script { $N = $N + 1 if $N < 3 { goto "SECOND.SHT" } goto "MISSING.SHT" })"));
    EXPECT_EQ(ExecuteShot("FIRST.SHT"), -1);
    EXPECT_STREQ(TheShotState().CurrentShot->Name,
                 "OLD.SHT");  // nothing along the chain became current
    EXPECT_EQ(shotsAsked(), (std::vector<std::string>{"FIRST.SHT", "SECOND.SHT", "SECOND.SHT",
                                                      "SECOND.SHT", "MISSING.SHT"}));
}

TEST_F(RunnerTest, APictureThatCannotBeLoadedLeavesTheNewShotCurrentWithoutTimeOuts) {
    run("", "OLD.SHT");
    putBytes("NEW.SHT", compile(R"(backdrop { file "lower.nxl" } input { mode pointer }
                                   event timeout { avenue goto "LATE.SHT" { chance 1 } })"));
    EXPECT_EQ(ExecuteShot("NEW.SHT"), -1);  // ".nxl" in lower case is a picture
    ASSERT_NE(TheShotState().CurrentShot, nullptr);
    EXPECT_STREQ(TheShotState().CurrentShot->Name, "NEW.SHT");
    EXPECT_NE(log().find("Backdrop type = 0\n\rError Opening Graphic lower.nxl in shot NEW.SHT\n"),
              std::string::npos);
    for (int i = 0; i < 200; ++i) vpc::pc().idle();
    SysEvent e{};
    EXPECT_EQ(GetNextEvent(&e, EvtBit(EVT_SCHED)), 0);  // no time-out was armed
}

TEST_F(RunnerTest, ABackdropNamedNxlIsStreamedWhateverItsType) {
    putBytes("STREAM.SHT",
             compile(R"(backdrop { file "FILM.NXL" type picture } input { mode pointer })"));
    vpc::pc().console().clearOutput();
    try {
        ExecuteShot("STREAM.SHT");
        ADD_FAILURE() << "a stream that cannot start ends the program";
    } catch (const vpc::ProgramExit &) {
    }
    const std::string &out = vpc::pc().console().output();
    EXPECT_EQ(out.substr(out.size() - 30), "Failed to initialise NXL File\n");
}

}  // namespace
}  // namespace shottest
