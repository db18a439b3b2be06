// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "event_fixture.h"
#include "player/events/private/events_state.h"

namespace {

using Queue = EventsTest;

void post(std::uint8_t code, std::uint16_t message, EvtCtlValue ctl = 0) {
    SysEvent e{};
    e.EvtCode = code;
    e.EvtMessage = message;
    e.EvtCtl = ctl;
    QueueEvt(&e);
}

TEST_F(Queue, SixtyFourPostedKeepsTheLastSixtyThree) {
    for (std::uint16_t i = 1; i <= 64; ++i) post(EVT_TIMER, i);
    auto got = drain();
    ASSERT_EQ(got.size(), 63u);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].message, i + 2);
}

// A full queue loses its oldest input event, never a timer, counter or
// schedule event: a shot's time-out or an animation's next step must come.
TEST_F(Queue, AFullQueueLosesTheOldestInputEventNeverATimerEvent) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> posted;  // codes in order; messages count from 1
        std::vector<std::uint16_t> kept;   // the messages that come out, in order
    };
    auto keys = [](int n) {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(n), EVT_KEYREPEAT);
    };
    auto range = [](std::uint16_t from, std::uint16_t to) {
        std::vector<std::uint16_t> v;
        for (std::uint16_t i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    auto join = [](std::vector<std::uint8_t> a, std::vector<std::uint8_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto cat = [](std::vector<std::uint16_t> a, std::vector<std::uint16_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"64 keys: the first is lost", keys(64), range(2, 64)},
        {"a timer first, then 63 keys", join({EVT_TIMER}, keys(63)), cat({1}, range(3, 64))},
        {"62 keys, a schedule event, a key", join(join(keys(62), {EVT_SCHED}), keys(1)),
         range(2, 64)},
        {"a counter, a timer and a schedule event among 70 keys",
         join(join({EVT_COUNTER}, keys(30)), join({EVT_TIMER, EVT_SCHED}, keys(37))),
         cat({1}, range(9, 70))},
        {"63 timers, then a key: the key is lost",
         join(std::vector<std::uint8_t>(63, EVT_TIMER), keys(1)), range(1, 63)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FlushEvents();
        std::uint16_t n = 0;
        for (std::uint8_t code : c.posted) post(code, ++n);
        std::vector<std::uint16_t> got;
        for (const PostedEvent &e : drain()) got.push_back(e.message);
        EXPECT_EQ(got, c.kept);
    }
}

TEST_F(Queue, EventsOutsideTheMaskAreDroppedNotKept) {
    post(EVT_TIMER, 1);
    post(EVT_COUNTER, 2);
    post(EVT_SCHED, 3);
    SysEvent e{};
    EXPECT_EQ(GetNextEvent(&e, EvtBit(EVT_MOUSEDOWN)), 0);
    DeQueueEvt(&e);
    EXPECT_EQ(e.EvtCode, 0);

    // A mask that takes the third: the first two are thrown away on the way.
    post(EVT_TIMER, 1);
    post(EVT_COUNTER, 2);
    post(EVT_SCHED, 3);
    EXPECT_EQ(GetNextEvent(&e, EvtBit(EVT_SCHED)), EVT_SCHED);
    EXPECT_EQ(e.EvtMessage, 3);
    EXPECT_TRUE(drain().empty());
}

TEST_F(Queue, PostingStampsStateAndHonoursSysEvtMask) {
    TheEvents().MouseX = 12;
    TheEvents().MouseY = 34;
    runTicks(5);
    post(EVT_TIMER, 7, 0xDEADBEEFCAFEull);
    post(EVT_KEYUP, 0x1E00);  // not in the default mask
    post(0, 0);               // no event
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (PostedEvent{EVT_TIMER, 7, 0, 5, 12, 34, 0xDEADBEEFCAFEull}));

    SysEvent e{};
    e.EvtMessage = 0x1234;
    DeQueueEvt(&e);  // empty: code and mods cleared, the rest left alone
    EXPECT_EQ(e.EvtCode, 0);
    EXPECT_EQ(e.EvtMessage, 0x1234);
}

TEST_F(Queue, FlushEmptiesTheQueue) {
    for (int i = 0; i < 10; ++i) post(EVT_TIMER, 1);
    FlushEvents();
    EXPECT_TRUE(drain().empty());
    post(EVT_TIMER, 9);
    EXPECT_EQ(drain().size(), 1u);
}

}  // namespace
