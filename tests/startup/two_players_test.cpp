// SPDX-License-Identifier: GPL-3.0-or-later
// Two players on two machines in one process, taking turns: each hands over
// to the other whenever it waits, so every step of one runs between steps of
// the other. What each shows and plays must be what it shows and plays alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/host/runner.h"
#include "platform/host/setup.h"
#include "platform/machine/machine.h"
#include "player/startup/main.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDemo = fs::path(QVX_BINARY_DIR) / "demo";
const fs::path kRoutes = fs::path(QVX_SOURCE_DIR) / "demo/routes";

// Whose turn it is. Only the player holding the turn runs; it gives the turn
// away at each wait of its machine, and for good when it ends.
class Turns {
  public:
    explicit Turns(int players) : done_(players, false) {}
    void waitFor(int me) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return turn_ == me; });
    }
    void pass(int me, bool finished) {
        {
            std::lock_guard lock(mutex_);
            done_[me] = finished;
            for (std::size_t step = 1; step <= done_.size(); ++step) {
                int next = static_cast<int>((me + step) % done_.size());
                if (!done_[next]) {
                    turn_ = next;
                    break;
                }
            }
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> done_;
    int turn_ = 0;
};

// The headless host, giving the turn away at every wait.
class TakingTurns : public vpc::HeadlessHost {
  public:
    TakingTurns(Turns &turns, int me) : turns_(turns), me_(me) {}
    void pump(vpc::Machine &m) override {
        turns_.pass(me_, false);
        turns_.waitFor(me_);
        vpc::setCurrentMachine(&m);  // the other player made its own machine current
    }

  private:
    Turns &turns_;
    int me_;
};

struct Route {
    int disc;
    fs::path c, hashes, audio;  // drive C: and the captures
};

// One player run from the command line it would be given, on its own machine.
void play(const Route &r, Turns &turns, int me) {
    turns.waitFor(me);
    const std::string d = std::to_string(r.disc);
    std::vector<std::string> words = {
        "qvxplay",
        "--build=4.31",
        "--max-ticks=6000",
        "--drive=C:" + r.c.string(),
        "--drive=D:" + (kDemo / ("disc" + d)).string() + "@QVXDEMO" + d,
        "--script=" + (kRoutes / ("main" + d + ".txt")).string(),
        "--frame-hashes=" + r.hashes.string(),
        "--capture-audio=" + r.audio.string(),
        "-P",
        "TORVA" + d + "/"};
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    vpc::ParsedCommandLine cl = vpc::parseHostOptions(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(cl.error, "");
    cl.options.program = "qvxplay";
    {
        TakingTurns host(turns, me);
        vpc::setCurrentMachine(nullptr);
        vpc::setHostOptions(cl.options);  // the options the machine starts with
        vpc::Machine m(host);
        m.setTimeLimit(vpc::ticksToNanos(*cl.options.maxTicks));
        vpc::setCurrentMachine(&m);
        std::string err;
        EXPECT_TRUE(vpc::setUpMachine(m, vpc::hostOptions(), err)) << err;
        vpc::runOnMachine(m, cl.gameArgs, QvxMain);
        EXPECT_NE(m.console().output().find("CD-ROM Drive 'D:'"), std::string::npos)
            << m.console().output();
        vpc::setCurrentMachine(nullptr);
    }
    turns.pass(me, true);
}

std::string contents(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(TwoPlayers, TakingTurnsEachShowsAndPlaysAsAlone) {
    ASSERT_TRUE(fs::exists(kDemo / "disc1/TORVA1/START.SHT")) << "the demo is not built";
    const fs::path dir = testsupport::FreshTestFolder("qvx-two-players");
    auto route = [&](int disc, const std::string &run) {
        const std::string name = "disc" + std::to_string(disc) + "-" + run;
        fs::create_directories(dir / name);
        testsupport::CopyDefaultBanks(dir / name);
        return Route{disc, dir / name, dir / (name + ".hashes"), dir / (name + ".wav")};
    };
    const Route alone[] = {route(1, "alone"), route(2, "alone")};
    for (const Route &r : alone) {
        Turns one(1);
        play(r, one, 0);
    }
    const Route together[] = {route(1, "together"), route(2, "together")};
    Turns two(2);
    std::thread second([&] { play(together[1], two, 1); });
    play(together[0], two, 0);
    second.join();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("disc " + std::to_string(alone[i].disc));
        const std::string frames = contents(alone[i].hashes);
        EXPECT_GT(std::count(frames.begin(), frames.end(), '\n'), 50) << "too few frames";
        EXPECT_EQ(contents(together[i].hashes), frames);
        EXPECT_EQ(contents(together[i].audio), contents(alone[i].audio));
    }
    EXPECT_NE(contents(alone[0].hashes), contents(alone[1].hashes));
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
