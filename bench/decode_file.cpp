// SPDX-License-Identifier: GPL-3.0-or-later
// Decode of a picture or animation file named by QVX_BENCH_FILE, frame after
// frame, each one scanned out as the host would show it: a picture on the page
// shown, each animation frame on the hidden page, which is then shown at the
// next retrace as the player does. bench/compare-decode.sh runs it on the same
// files it gives FFmpeg, and counts the same frames.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/display.h"
#include "player/graphics/iff.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "tools/iff/render.h"

namespace {

void BM_FileDecodeAndScanout(benchmark::State &state, std::filesystem::path file) {
    vpc::HeadlessHost host;
    vpc::Machine machine{host};
    vpc::setCurrentMachine(&machine);
    vpc::dos().mount('C', {file.parent_path()}, "");
    tools::PrepareDisplay();
    std::string dosName = "C:\\" + file.filename().string();
    FileInfo *fi = bopen(dosName.c_str());
    ViewPtr view = fi ? ReadIFF(fi) : nullptr;
    if (fi) bclose(fi);
    if (!view) {
        state.SkipWithError("file not readable");
        vpc::setCurrentMachine(nullptr);
        return;
    }
    ViewHWInit(view, 1);
    std::int64_t frames = 0;
    for (auto _ : state) {
        // One pass: the first picture, then every delta of the animation.
        ViewHWRead(view, 0);
        ViewHWDisplay(view, 0);
        benchmark::DoNotOptimize(vpc::vga().scanout().pixels.data());
        ++frames;
        int buf = 1;
        for (AnimPtr f = view->AnFrames; f; f = f->NextFr) {
            if (!f->DltaSize) continue;
            GetDeltaFromXMS(view, f);
            ViewHWAnim(view, f, buf);
            ViewHWDisplay(view, buf);
            buf ^= 1;
            benchmark::DoNotOptimize(vpc::vga().scanout().pixels.data());
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    DisposeView(view);
    vpc::setCurrentMachine(nullptr);
}

// Registered only when a file is named, so the ordinary bench run is unchanged.
const bool kRegistered = [] {
    const char *name = std::getenv("QVX_BENCH_FILE");
    if (!name || !*name) return false;
    std::filesystem::path file = std::filesystem::absolute(name);
    benchmark::RegisterBenchmark("BM_FileDecodeAndScanout", BM_FileDecodeAndScanout, file)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
