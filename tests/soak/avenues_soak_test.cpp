// SPDX-License-Identifier: GPL-3.0-or-later
// A seeded random walk through a generated movie on the headless host, the
// whole player running: as shot follows shot, conventional memory, XMS and
// the host process's heap must stay in the range the start of the walk set,
// and no file or stream may be open while a shot runs.
// QVX_SOAK_AVENUES and QVX_SOAK_SEED make the long run (scripts/soak.sh).
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVX_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QVX_ASAN 1
#endif
#if QVX_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/host/runner.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory_arena.h"
#include "platform/xms/xms.h"
#include "player/services/services.h"
#include "player/shot/avenues.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"
#include "player/startup/main.h"
#include "support/scratch.h"
#include "tools/iff/anim_build.h"
#include "tools/iff/iff_write.h"
#include "tools/shot/shot_source.h"

namespace {

constexpr int kShots = 6;
bool gAnimated = false;  // even shots show an animation

std::mt19937 &Rng() {
    static std::mt19937 rng;
    return rng;
}

// Bytes the process holds from malloc (exact, unlike the resident size);
// under AddressSanitizer its allocator keeps the count.
std::size_t HostHeapBytes() {
#if QVX_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return ::mallinfo2().uordblks;
#endif
}

long ResidentKB() {
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

constexpr long kHeapSlackBytes = 2048;

long EnvOr(const char *name, long fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string ShotName(int i) {
    return "S" + std::to_string(i) + ".SHT";
}

// Each shot leaves after a tenth of a second by one of five avenues, one to
// every other shot.
std::string ShotSource(int i) {
    std::string s = i % 2 || !gAnimated
                        ? "backdrop { file \"PIC.LBM\" }\n"
                        : "backdrop { file \"RUN.ANM\" type animation frames 3 rate 30 }\n";
    s += "input { mode pointer }\nevent timeout { tenths 1\n";
    for (int j = 0; j < kShots; ++j)
        if (j != i) s += "  avenue goto \"" + ShotName(j) + "\" { chance 1 }\n";
    return s + "}\n";
}

tools::RgbImage Frame(int shift) {
    return tools::MakeRgbImage(320, 200, [shift](int x, int y) {
        std::uint32_t grey = ((x + shift) / 20 + y / 20) % 2 ? 255 : 32;
        return grey << 16 | grey << 8 | static_cast<std::uint8_t>(shift * 20);
    });
}

class AvenueSoak : public ::testing::Test {
  protected:
    void SetUp() override { make(); }
    void walk();
    void make() {
        root_ = testsupport::FreshTestFolder("qvx-soak");
        std::filesystem::create_directories(root_ / "c");
        std::filesystem::create_directories(root_ / "d");
        testsupport::CopyDefaultBanks(root_ / "c");
        std::string error;
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < kShots; ++i) {
            ASSERT_TRUE(qvxtool::CompileShotSource(ShotName(i), ShotSource(i), bytes, error))
                << error;
            write("d/" + ShotName(i), bytes);
        }
        // START.SHT is where the player begins.
        write("d/START.SHT", bytes);
        tools::Indexed pic;
        std::string err;
        tools::IlbmOptions io;
        io.planes = 4;
        ASSERT_TRUE(tools::Quantise(Frame(0), io, pic, err)) << err;
        write("d/PIC.LBM", tools::EncodeIlbm(pic, io));
        tools::AnimOptions ao;
        ao.ilbm.planes = 4;
        tools::Bytes anim;
        ASSERT_TRUE(tools::BuildAnim({Frame(0), Frame(3), Frame(6)}, ao, anim, err)) << err;
        write("d/RUN.ANM", anim);
    }
    void TearDown() override {
        vpc::setHostOptions({});
        std::filesystem::remove_all(root_);
    }
    void write(const std::string &rel, const std::vector<std::uint8_t> &bytes) {
        testsupport::WriteBytes(root_ / rel, bytes);
    }
    std::filesystem::path root_;
};

void AvenueSoak::walk() {
    const long avenues = EnvOr("QVX_SOAK_AVENUES", 300);
    Rng().seed(static_cast<unsigned>(EnvOr("QVX_SOAK_SEED", 1)));
    vpc::HostOptions o;
    vpc::setHostOptions(o);
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
    vpc::dos().mount('D', {root_ / "d"}, "TORVA1");
    vpc::dos().setCurrentDrive('C');
    TheShotState().AvenueRandom = [](std::uint16_t n) -> std::uint16_t {
        return static_cast<std::uint16_t>(Rng()() % n);
    };

    // The levels a shot is seen with depend on what was shown before it (a
    // fade, an animation still in XMS), so the first fifth of the walk sets
    // the range they move in; a leak of one block a shot leaves it soon after.
    struct Range {
        std::uint32_t arenaMin = UINT32_MAX, xmsMin = UINT32_MAX;
        std::size_t blocksMax = 0;
        int xmsHandlesMax = 0;
    } range;
    // Host memory: the bytes the process has taken from malloc. It moves a
    // little from shot to shot (containers that grow once, the allocator's
    // own bookkeeping), so what is compared is its floor: the least seen in
    // the second half of the first fifth against the least seen in the last
    // fifth. A leak raises the floor by its size at every shot.
    struct Floor {
        std::size_t early = SIZE_MAX, late = SIZE_MAX, peak = 0;
    } heap;
    const long window = std::max(30L, avenues / 5);
    long taken = 0, outside = 0, open = 0;
    std::string last;
    machine.events().addPeriodic(60, [&] {
        std::string now = TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "";
        if (now.empty() || now == last) return;
        last = now;
        ++taken;
        std::uint32_t arena = machine.memory().totalFree(), xms = vpc::xms().freeKB();
        std::size_t blocks = machine.memory().blocksInUse();
        int handles = vpc::xms().handlesInUse();
        int files = vpc::dos().openHandles(), streams = vpc::dosOpenStreams();
        std::size_t bytes = HostHeapBytes();
        heap.peak = std::max(heap.peak, bytes);
        if (taken > window / 2 && taken <= window) heap.early = std::min(heap.early, bytes);
        if (taken > avenues - window) heap.late = std::min(heap.late, bytes);
        // A running shot has read everything it needs: nothing is open.
        if ((files || streams) && ++open <= 5)
            ADD_FAILURE() << "after " << taken << " shots, at " << now << ": " << files
                          << " files and " << streams << " streams open";
        if (taken <= window) {
            range.arenaMin = std::min(range.arenaMin, arena);
            range.xmsMin = std::min(range.xmsMin, xms);
            range.blocksMax = std::max(range.blocksMax, blocks);
            range.xmsHandlesMax = std::max(range.xmsHandlesMax, handles);
        } else if ((arena < range.arenaMin || xms < range.xmsMin || blocks > range.blocksMax ||
                    handles > range.xmsHandlesMax) &&
                   ++outside <= 5) {
            ADD_FAILURE() << "after " << taken << " shots, at " << now << ": arena " << arena
                          << " paragraphs free (least before " << range.arenaMin << "), blocks "
                          << blocks << " (" << range.blocksMax << "), XMS " << xms << " KB ("
                          << range.xmsMin << "), XMS handles " << handles << " ("
                          << range.xmsHandlesMax << ")";
        }
        if (taken >= avenues) machine.setTimeLimit(machine.now());
    });
    int code = vpc::runOnMachine(machine, {"QVXPLAY"}, QvxMain);
    std::string output = machine.console().output();
    int filesLeft = vpc::dos().openHandles();
    vpc::setCurrentMachine(nullptr);

    EXPECT_EQ(code, 0) << output;
    EXPECT_GE(taken, avenues) << output;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(filesLeft, 0);
    // 2 KB: well above what the allocator's noise moves the floor, well below
    // what a leak of a few dozen bytes a shot adds over the walk.
    const long grown = static_cast<long>(heap.late) - static_cast<long>(heap.early);
    EXPECT_LE(grown, kHeapSlackBytes) << "host memory grew by " << grown << " bytes";
    std::printf("soak: %ld shots; arena >= %u paragraphs free, <= %zu blocks, XMS >= %u KB free\n",
                taken, range.arenaMin, range.blocksMax, range.xmsMin);
    std::printf(
        "soak: host heap floor %zu bytes early, %zu late (%+ld), peak %zu; resident %ld KB\n",
        heap.early, heap.late, grown, heap.peak, ResidentKB());
}

TEST_F(AvenueSoak, MemoryAndFilesStayLevelThroughStillShots) {
    walk();
}

TEST_F(AvenueSoak, MemoryAndFilesStayLevelThroughAnimatedShots) {
    gAnimated = true;
    make();
    walk();
    gAnimated = false;
}

}  // namespace
