// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

TEST(Scheduler, PeriodicEventsLandExactlyWithoutDrift) {
    Scheduler s;
    std::vector<Nanos> at;
    s.addPeriodic(60, [&] { at.push_back(s.now()); });
    s.runUntil(kNanosPerSecond * 100);
    ASSERT_EQ(at.size(), 6000u);
    EXPECT_EQ(at[0], kNanosPerSecond / 60);
    EXPECT_EQ(at.back(), kNanosPerSecond * 100);
}

TEST(Scheduler, EqualTimesRunInInsertionOrderAndCancelWorksFromCallbacks) {
    Scheduler s;
    std::vector<int> order;
    Scheduler::Id b = 0;
    s.addAt(100, [&] {
        order.push_back(1);
        s.cancel(b);
    });
    b = s.addAt(100, [&] { order.push_back(2); });
    s.addAt(100, [&] { order.push_back(3); });
    s.addAt(50, [&] { order.push_back(0); });
    s.runUntil(100);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
}

TEST(Machine, IdleJumpsToTheNextEventAndHonoursTheTimeLimit) {
    HeadlessHost host;
    Machine m(host);
    setCurrentMachine(&m);
    int ticks = 0;
    m.events().addPeriodic(kTickHz, [&] { ++ticks; });
    m.idle();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(m.now(), ticksToNanos(1));
    m.setTimeLimit(ticksToNanos(10));
    bool stopped = false;
    try {
        for (;;) m.idle();
    } catch (const ProgramExit &ex) {
        stopped = true;
        EXPECT_EQ(ex.code, 0);
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(ticks, 10);
    // A program's teardown waits again: it ends again, but the line was said once.
    testing::internal::CaptureStderr();
    EXPECT_THROW(m.idle(), ProgramExit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the time-limit line was repeated";
    setCurrentMachine(nullptr);
}

TEST(MemoryArena, AllocatesFreesAndReportsTheLargestBlock) {
    MemoryArena a(0x1000, 0x1000);
    auto r1 = a.allocate(0x100);
    ASSERT_EQ(r1.error, 0);
    auto r2 = a.allocate(0x100);
    ASSERT_EQ(r2.error, 0);
    EXPECT_EQ(a.largestFree(), 0xE00);
    auto big = a.allocate(0xFFFF);
    EXPECT_EQ(big.error, 8);
    EXPECT_EQ(big.largest, 0xE00);
    EXPECT_EQ(a.release(r1.segment), 0);
    EXPECT_EQ(a.release(r1.segment), 9);
    EXPECT_EQ(a.release(r2.segment), 0);
    EXPECT_EQ(a.largestFree(), 0x1000);
    EXPECT_EQ(a.blocksInUse(), 0u);
}

}  // namespace
}  // namespace vpc

namespace vpc {
namespace {

TEST(VirtualTime, TickCountsAndTimesUndoEachOther) {
    for (std::int64_t k : {0, 1, 2, 59, 60, 61, 252, 1000003}) {
        EXPECT_EQ(nanosToTicks(ticksToNanos(k)), k);
        EXPECT_EQ(nanosToTicks(ticksToNanos(k + 1) - 1), k);
    }
}

}  // namespace
}  // namespace vpc

namespace vpc {
namespace {

// A real-time host whose wait is cut short by input: a key arrives and is
// queued for the present, as the desktop host's input does.
class InputDuringWaitHost : public HeadlessHost {
  public:
    bool realTime() const override { return real; }
    bool real = true;
    void waitUntil(Machine &m, Nanos next) override {
        waitedFor = next;
        if (keyPending) {
            keyPending = false;
            m.events().addAt(m.now(), [&m, this] { keyAt = m.now(); });
        }
    }
    Nanos waitedFor = -1;
    bool keyPending = false;
    Nanos keyAt = -1;
};

TEST(Machine, RealTimeIdleTakesInputFromTheWaitBeforeTimeMovesOn) {
    InputDuringWaitHost host;
    Machine m(host);
    setCurrentMachine(&m);
    int ticks = 0;
    m.events().addPeriodic(kTickHz, [&] { ++ticks; });
    host.keyPending = true;
    m.idle();  // the wait ends with a key: it runs now, the tick waits
    EXPECT_EQ(host.waitedFor, ticksToNanos(1));
    EXPECT_EQ(host.keyAt, 0);
    EXPECT_EQ(m.now(), 0);
    EXPECT_EQ(ticks, 0);
    m.idle();  // nothing came: on to the tick
    EXPECT_EQ(m.now(), ticksToNanos(1));
    EXPECT_EQ(ticks, 1);
    setCurrentMachine(nullptr);
}

// A quiet event runs on the way to the next event but never ends a wait on
// its own; a real-time host still waits for it, so it runs on time.
TEST(Machine, QuietEventsRunOnTheWayWithoutEndingAWait) {
    for (bool realTime : {false, true}) {
        InputDuringWaitHost host;
        host.real = realTime;
        Machine m(host);
        setCurrentMachine(&m);
        Nanos quietAt = -1;
        m.events().addQuietAt(100, [&] { quietAt = m.now(); });
        m.events().addAt(500, [] {});
        m.idle();
        EXPECT_EQ(quietAt, 100) << realTime;
        EXPECT_EQ(m.now(), 500) << realTime;
        EXPECT_EQ(host.waitedFor, realTime ? 500 : -1);
        setCurrentMachine(nullptr);
    }
}

}  // namespace
}  // namespace vpc

namespace {

// A quit signal belongs to the machine that first sees it, by asking (as the
// batch runner does before it ends) or by idling: a machine made after it (the
// next run in the process) starts without one.
TEST(Machine, AQuitSignalEndsOneRunAndNeverReachesTheNext) {
    vpc::HeadlessHost host;
    for (bool idles : {false, true}) {
        SCOPED_TRACE(idles ? "taken by idle()" : "asked about");
        {
            vpc::Machine m(host);
            vpc::noteQuitSignal();
            if (idles) {
                EXPECT_THROW(m.idle(), vpc::ProgramExit);
            } else {
                EXPECT_TRUE(m.quitRequested());
            }
            EXPECT_TRUE(m.quitRequested()) << "the signal went unseen";
        }
        vpc::Machine next(host);
        EXPECT_FALSE(next.quitRequested()) << "the signal reached the next run";
    }
}

}  // namespace
