// SPDX-License-Identifier: GPL-3.0-or-later
// Scanout of one frame in each layout, and the hot write paths.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_bios.h"

namespace {

struct Rig {
    vpc::HeadlessHost host;
    vpc::Machine machine{host};
    explicit Rig(std::uint8_t mode) {
        vpc::setCurrentMachine(&machine);
        vpc::biosSetVideoMode(mode);
        // Busy picture: every byte of every plane differs.
        for (std::uint32_t a = 0; a < vpc::kVgaWindowBytes; ++a)
            for (int p = 0; p < 4; ++p)
                vpc::vga().setPlaneByte(p, a, static_cast<std::uint8_t>(a * 7 + p * 31));
    }
    ~Rig() { vpc::setCurrentMachine(nullptr); }
};

void BM_Scanout(benchmark::State &state) {
    Rig rig(static_cast<std::uint8_t>(state.range(0)));
    if (state.range(0) == 0x13) {
        // The player's unchained 320 x 200 layout.
        vpc::outpw(0x3C4, 0x0604);
        vpc::outpw(0x3D4, 0x0014);
        vpc::outpw(0x3D4, 0xE317);
    }
    std::int64_t pixels = 0;
    for (auto _ : state) {
        // A palette write each time, so the whole frame is converted.
        vpc::outp(0x3C8, 0);
        for (int i = 0; i < 3; ++i) vpc::outp(0x3C9, 0);
        vpc::FrameView f = vpc::vga().scanout();
        benchmark::DoNotOptimize(f.pixels.data());
        pixels += static_cast<std::int64_t>(f.pixels.size());
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_Scanout)->Arg(0x13)->Arg(0x0E)->Arg(0x11)->Arg(0x03);

// A page of plane writes through the map mask, as a picture is drawn.
void BM_PlaneRowWrites(benchmark::State &state) {
    Rig rig(0x13);
    vpc::outpw(0x3C4, 0x0604);
    std::vector<std::uint8_t> row(80, 0x5A);
    for (auto _ : state) {
        for (int plane = 0; plane < 4; ++plane) {
            vpc::outpw(0x3C4, static_cast<std::uint16_t>((1 << plane) << 8 | 0x02));
            for (std::uint32_t y = 0; y < 200; ++y) vpc::vga().writeMemBlock(y * 80, row);
        }
    }
    state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PlaneRowWrites);

// A latched page copy, one read and one write per four pixels.
void BM_LatchedPageCopy(benchmark::State &state) {
    Rig rig(0x13);
    vpc::outpw(0x3C4, 0x0604);
    vpc::outpw(0x3C4, 0x0F02);
    vpc::outpw(0x3CE, 0x4105);
    vpc::Vga &v = vpc::vga();
    for (auto _ : state) {
        for (std::uint32_t a = 0; a < 16000; ++a) v.writeMem(0x4000 + a, v.readMem(a));
    }
    state.SetBytesProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_LatchedPageCopy);

}  // namespace
