// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and drawing an ILBM picture, and applying one animation delta,
// through the player's own routines on the VGA model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/graphics/display.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "tools/iff/anim_build.h"
#include "tools/iff/iff_write.h"
#include "tools/iff/render.h"

namespace {

tools::RgbImage Busy(int w, int h, int colours, int shift) {
    return tools::MakeRgbImage(w, h, [=](int x, int y) {
        int i = ((x + shift) / 2 + y / 3 + ((x * y) >> 4)) % colours;
        return static_cast<std::uint32_t>((i * 4) & 0xFF) << 16 |
               static_cast<std::uint32_t>((i * 9) & 0xFF) << 8 |
               static_cast<std::uint32_t>((255 - i) & 0xFF);
    });
}

struct Rig {
    vpc::HeadlessHost host;
    vpc::Machine machine{host};
    std::filesystem::path dir;
    ViewPtr view = nullptr;

    Rig(const tools::Bytes &file) {
        vpc::setCurrentMachine(&machine);
        dir = std::filesystem::temp_directory_path() /
              ("qvx_bench_gfx_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "B.IFF", std::ios::binary)
            .write(reinterpret_cast<const char *>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        vpc::dos().mount('C', {dir}, "");
        tools::PrepareDisplay();
        FileInfo *fi = bopen("C:\\B.IFF");
        view = ReadIFF(fi);
        bclose(fi);
        ViewHWInit(view, 1);
    }
    ~Rig() {
        DisposeView(view);
        vpc::setCurrentMachine(nullptr);
        std::filesystem::remove_all(dir);
    }
};

void BM_IlbmDecodeAndDraw(benchmark::State &state) {
    int w = static_cast<int>(state.range(0)), planes = static_cast<int>(state.range(1));
    tools::IlbmOptions o;
    o.planes = planes;
    tools::Indexed pic;
    std::string err;
    tools::Quantise(Busy(w, 200, 1 << planes, 0), o, pic, err);
    Rig rig(tools::EncodeIlbm(pic, o));
    if (!rig.view) {
        state.SkipWithError("picture not readable");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ViewHWRead(rig.view, 0));
    state.SetLabel(std::to_string(w) + "x200x" + std::to_string(planes));
}
BENCHMARK(BM_IlbmDecodeAndDraw)->Args({320, 8})->Args({640, 4})->Unit(benchmark::kMicrosecond);

void BM_AnimDeltaApply(benchmark::State &state) {
    int w = static_cast<int>(state.range(0)), planes = static_cast<int>(state.range(1));
    tools::AnimOptions o;
    o.ilbm.planes = planes;
    // Frames differ in a band of rows, as an animated figure over a backdrop.
    std::vector<tools::RgbImage> frames;
    for (int k = 0; k < 3; ++k) {
        tools::RgbImage f = Busy(w, 200, 1 << planes, 0);
        tools::RgbImage moved = Busy(w, 200, 1 << planes, 5 * (k + 1));
        for (int y = 60; y < 140; ++y)
            for (int x = 0; x < w * 3; ++x)
                f.rgb[static_cast<std::size_t>(y) * w * 3 + x] =
                    moved.rgb[static_cast<std::size_t>(y) * w * 3 + x];
        frames.push_back(f);
    }
    tools::Bytes file;
    std::string err;
    if (!tools::BuildAnim(frames, o, file, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    Rig rig(file);
    AnimPtr f = rig.view ? rig.view->AnFrames : nullptr;
    while (f && !f->DltaSize) f = f->NextFr;
    if (!f) {
        state.SkipWithError("animation not readable");
        return;
    }
    for (auto _ : state) {
        GetDeltaFromXMS(rig.view, f);
        benchmark::DoNotOptimize(ViewHWAnim(rig.view, f, 1));
    }
    state.SetLabel(std::to_string(w) + "x200x" + std::to_string(planes) + ", " +
                   std::to_string(f->DltaSize) + " delta bytes");
}
BENCHMARK(BM_AnimDeltaApply)->Args({320, 8})->Args({640, 4})->Unit(benchmark::kMicrosecond);

}  // namespace
