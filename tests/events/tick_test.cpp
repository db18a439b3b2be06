// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "event_fixture.h"
#include "player/events/private/events_state.h"

namespace {

using Tick = EventsTest;

TEST_F(Tick, CountsSixtyTicksASecond) {
    runTicks(60);
    EXPECT_EQ(TheEvents().TimerTick, 60u);
    TIM_UnInit();
    runTicks(10);
    EXPECT_EQ(TheEvents().TimerTick, 60u);
}

TEST_F(Tick, EqualDueTimesFireOnConsecutiveTicksLaterScheduledFirst) {
    runTicks(3);
    SetSched(5, 0xA);
    SetSched(5, 0xB);
    SetSched(2, 0xC);
    SetSched(0, 0xD);  // due now: fires on the next tick
    runTicks(10);
    auto got = drain();
    std::vector<std::pair<std::uint32_t, EvtCtlValue>> fired;
    for (auto &e : got) {
        EXPECT_EQ(e.code, EVT_SCHED);
        EXPECT_EQ(e.message, 0);
        fired.emplace_back(e.when, e.ctl);
    }
    EXPECT_EQ(fired, (std::vector<std::pair<std::uint32_t, EvtCtlValue>>{
                         {4, 0xD}, {5, 0xC}, {8, 0xB}, {9, 0xA}}));
}

TEST_F(Tick, AHundredAndTwentyNinthEntryIsDropped) {
    for (std::uint32_t i = 0; i < 128; ++i) SetSched(200 - i, i);  // due 200 down to 73
    SetSched(1, 999);                                              // full: lost
    std::vector<EvtCtlValue> fired;
    for (int t = 0; t < 300; ++t) {
        runTicks(1);
        for (auto &e : drain()) fired.push_back(e.ctl);
    }
    ASSERT_EQ(fired.size(), 128u);
    for (std::size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(fired[i], 127 - i);
}

TEST_F(Tick, CancelSchedDropsEverything) {
    SetSched(3, 1);
    SetSched(4, 2);
    CancelSched();
    runTicks(10);
    EXPECT_TRUE(drain().empty());
}

TEST_F(Tick, TimersFireOnceHighestNumberFirstAndIgnoreBadNumbers) {
    SetTimer(0, 1, 0x50);
    SetTimer(9, 1, 0x90);
    SetTimer(2, 3, 0x20);
    SetTimer(7, 3, 0x70);
    SetTimer(1, 5, 0x10);
    SetTimer(1, 0, 0);  // disarmed again
    runTicks(20);
    auto got = drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (PostedEvent{EVT_TIMER, 7, 0, 3, got[0].x, got[0].y, 0x70}));
    EXPECT_EQ(got[1], (PostedEvent{EVT_TIMER, 2, 0, 3, got[1].x, got[1].y, 0x20}));
}

TEST_F(Tick, ACounterOfThreeFiresEveryThirdTickUntilDisarmed) {
    SetCounter(0, 1, 0);
    SetCounter(9, 1, 0);
    SetCounter(4, 3, 0x44);
    runTicks(10);
    std::vector<std::uint32_t> when;
    for (auto &e : drain()) {
        EXPECT_EQ(e.code, EVT_COUNTER);
        EXPECT_EQ(e.message, 4);
        EXPECT_EQ(e.ctl, 0x44u);
        when.push_back(e.when);
    }
    EXPECT_EQ(when, (std::vector<std::uint32_t>{3, 6, 9}));
    SetCounter(4, 0, 0);
    runTicks(10);
    EXPECT_TRUE(drain().empty());
}

}  // namespace
