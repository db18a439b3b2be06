// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/pacer.h"

#include <gtest/gtest.h>

namespace vpc {
namespace {

constexpr Nanos ms(std::int64_t n) {
    return n * kNanosPerMilli;
}

// Events every 5 ms of virtual time, as the mixer's passes come; the host
// sleeps until each wake time the pacer gives and runs the event there.
// Returns how many times it had to sleep over `span` of virtual time.
int sleepsOver(Pacer &p, Nanos &virt, Nanos &wall, Nanos span) {
    int sleeps = 0;
    for (Nanos end = virt + span; virt < end;) {
        Nanos next = virt + ms(5);
        Nanos wake = p.wakeAt(virt, next, wall);
        if (wake > wall) {
            ++sleeps;
            wall = wake;
        }
        EXPECT_LE(p.wallOf(next) - wall, Pacer::kStillLead) << "virtual time ran too far ahead";
        EXPECT_GE(p.wallOf(next) - wall, 0) << "an event ran after its time";
        virt = next;
    }
    return sleeps;
}

TEST(Pacer, RunsInStepWhileActiveAndInBurstsOnceStill) {
    Pacer p;
    Nanos virt = 0, wall = ms(1000);
    // Active (just started): one sleep per event, each at its own time.
    EXPECT_EQ(sleepsOver(p, virt, wall, ms(200)), 40);
    EXPECT_EQ(wall, p.wallOf(virt));
    // Once still for kStillAfter: a stretch of events per sleep.
    sleepsOver(p, virt, wall, Pacer::kStillAfter);
    ASSERT_TRUE(p.still(wall));
    int sleeps = sleepsOver(p, virt, wall, ms(1000));
    const Nanos perSleep = Pacer::kStillLead + ms(5);  // the lead, then the next event
    EXPECT_LE(sleeps, ms(1000) / perSleep + 1);
    EXPECT_GE(sleeps, ms(1000) / perSleep - 1);
    // Input: exact pacing again at once.
    p.activity(wall);
    EXPECT_EQ(sleepsOver(p, virt, wall, ms(100)), 20);
    EXPECT_EQ(wall, p.wallOf(virt));
}

TEST(Pacer, RestartsTheClockWhenFarBehindButNotForSmallLags) {
    Pacer p;
    EXPECT_EQ(p.wakeAt(0, ms(5), ms(100)), ms(105));
    // 100 ms late: still catches up, the event runs at once.
    EXPECT_EQ(p.wakeAt(ms(5), ms(10), ms(210)), ms(110));
    EXPECT_EQ(p.wallOf(ms(10)), ms(110));
    // More than kMaxLag late: the clocks are tied together anew at the event.
    Nanos wall = ms(110) + Pacer::kMaxLag + ms(1);
    EXPECT_EQ(p.wakeAt(ms(10), ms(15), wall + ms(5)), wall + ms(5));
    EXPECT_EQ(p.wallOf(ms(15)), wall + ms(5));
    p.activity(wall);
    EXPECT_EQ(p.wakeAt(ms(15), ms(20), wall + ms(5)), wall + ms(10));
}

}  // namespace
}  // namespace vpc
