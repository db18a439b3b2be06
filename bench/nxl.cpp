// SPDX-License-Identifier: GPL-3.0-or-later
// Unthrottled playback of a 320 x 200 x 256 stream through the whole path (file
// reads through the DOS layer, the ring, line decoding into the VGA model,
// flips), and two floors: copying the same picture bytes into four planes, and
// that copy after reading the stream's bytes from the page cache in the
// player's 8 KB reads into its 64 KB ring.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga_bios.h"
#include "player/events/events.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/stream.h"
#include "tools/common/indexed_png.h"
#include "tools/nxl/nxl_encode.h"

namespace {

constexpr int kFrames = 100;

struct Rig {
    vpc::HeadlessHost host;
    vpc::Machine machine{host};
    std::filesystem::path dir;

    Rig() {
        vpc::setCurrentMachine(&machine);
        dir = std::filesystem::temp_directory_path() /
              ("qvx_bench_nxl_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tools::IndexedImage img;
        img.width = 320;
        img.height = 200;
        for (int i = 0; i < 256; ++i)
            img.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 3)});
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) img.pixels.push_back(static_cast<std::uint8_t>(x ^ y));
        tools::writeIndexedPng((dir / "p.png").string(), img);
        std::string text = "screen width 320 height 200 depth 8\n";
        for (int i = 0; i < kFrames; ++i) text += "picture p.png\n";
        text += "end\n";
        nxltool::Source src;
        nxltool::parseSource(text, "bench", src);
        std::vector<std::uint8_t> bytes;
        nxltool::encodeSource(src, "bench", dir.string(), bytes);
        std::ofstream(dir / "B.NXL", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        vpc::dos().mount('D', {dir}, "BENCH");
        TheStartup().DataDrive = 'D';
        TheStartup().DataPath[0] = 0;
        InitEvents();
        TIM_Init();
        XL_Init();
        InitViews();  // the stream's view sets the screen mode
    }
    ~Rig() {
        TheGraphics().CurrentView = nullptr;
        XL_UnInit();
        TIM_UnInit();
        KillEvents();
        vpc::setCurrentMachine(nullptr);
        std::filesystem::remove_all(dir);
    }
};

void BM_NxlPlayback320x200x256(benchmark::State &state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(CDXL("B.NXL"));
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NxlPlayback320x200x256)->Unit(benchmark::kMillisecond);

// The least any decoder must do: 64000 picture bytes into four 16000-byte planes.
void BM_NxlMemcpyFloor(benchmark::State &state) {
    std::vector<std::uint8_t> src(64000, 7), planes(4 * 16384);
    for (auto _ : state) {
        for (int y = 0; y < 200; ++y)
            for (int p = 0; p < 4; ++p)
                std::memcpy(&planes[p * 16384 + y * 80], &src[y * 320 + p * 80], 80);
        benchmark::DoNotOptimize(planes.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NxlMemcpyFloor);

// What the player cannot avoid: the file's bytes read in 8 KB reads into a
// 64 KB ring, and each frame's picture copied out of the ring into four planes.
void BM_NxlReadCopyFloor(benchmark::State &state) {
    Rig rig;
    const std::string path = (rig.dir / "B.NXL").string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("cannot open the stream");
        return;
    }
    const auto fileBytes = static_cast<std::uint32_t>(::lseek(fd, 0, SEEK_END));
    const std::uint32_t frameBytes = fileBytes / kFrames;
    std::vector<std::uint8_t> ring(65536), planes(4 * 16384);
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        std::uint32_t written = 0, consumed = 0;
        bool eof = false;
        for (int frame = 0; frame < kFrames; ++frame) {
            while (!eof && written - consumed < frameBytes) {
                const ssize_t n = ::read(fd, &ring[written & 0xFFFF], 8192);
                if (n < 8192) eof = true;
                if (n > 0) written += static_cast<std::uint32_t>(n);
            }
            for (int y = 0; y < 200; ++y)
                for (int p = 0; p < 4; ++p) {
                    const std::uint32_t at = (consumed + y * 320 + p * 80) & 0xFFFF;
                    const std::uint32_t first = std::min<std::uint32_t>(80, 65536 - at);
                    std::memcpy(&planes[p * 16384 + y * 80], &ring[at], first);
                    std::memcpy(&planes[p * 16384 + y * 80 + first], &ring[0], 80 - first);
                }
            consumed += frameBytes;
            benchmark::DoNotOptimize(planes.data());
            benchmark::ClobberMemory();
        }
    }
    ::close(fd);
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NxlReadCopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace
