// SPDX-License-Identifier: GPL-3.0-or-later
// The IFF reader over arbitrary bytes: pictures are drawn and every delta of an
// animation is applied on a VGA model; the same bytes are read as a sample.
#include "player/graphics/iff.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/display.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "tools/iff/render.h"

namespace {
std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("qvx_fuzz_iff_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    {
        std::FILE *f = std::fopen((Folder() / "F.IFF").c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // One machine for the whole run: every view read is disposed again, so
    // its memory and extended memory go back after each input.
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    static bool ready = [] {
        vpc::setCurrentMachine(&machine);
        vpc::dos().mount('C', {Folder()}, "");
        tools::PrepareDisplay();
        return true;
    }();
    (void)ready;
    std::uint64_t sink = 0;
    try {
        if (FileInfo *fi = bopen("C:\\F.IFF")) {
            ViewPtr v = ReadIFF(fi);
            bclose(fi);
            if (v) {
                ViewHWInit(v, 1);
                sink += static_cast<std::uint64_t>(ViewHWRead(v, 0));
                int frames = 0;
                for (AnimPtr f = v->AnFrames; f && frames < 64; f = f->NextFr, ++frames)
                    if (f->DltaSize && GetDeltaFromXMS(v, f) == 1) ViewHWAnim(v, f, frames & 1);
                DisposeView(v);
            }
        }
        if (FileInfo *fi = bopen("C:\\F.IFF")) {
            std::uint16_t rate = 0;
            sink += ReadIFF8SVX(fi, &rate) + rate;
            bclose(fi);
        }
    } catch (const vpc::ProgramExit &) {
    }
    auto &vga = vpc::vga();
    for (std::uint32_t a = 0; a < 0x10000; a += 61)
        for (int p = 0; p < 4; ++p) sink = sink * 31 + vga.planeByte(p, a);
    volatile std::uint64_t keep = sink;
    (void)keep;
    return 0;
}
