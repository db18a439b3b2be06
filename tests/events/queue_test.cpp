#include <gtest/gtest.h>

#include "event_fixture.h"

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
