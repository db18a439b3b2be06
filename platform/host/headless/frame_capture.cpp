// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/headless/frame_capture.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/host/png.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace vpc {

std::uint64_t frameHash(const FrameView &frame) {
    constexpr std::uint64_t kOffset = 0xCBF29CE484222325ull, kPrime = 0x100000001B3ull;
    std::uint64_t h = kOffset;
    for (std::uint32_t p : frame.pixels)
        for (int shift : {16, 8, 0}) {
            h ^= (p >> shift) & 0xFF;
            h *= kPrime;
        }
    return h;
}

bool setUpFrameCapture(Machine &m, const HostOptions &options, std::string &error) {
    if (options.captureFrames.empty() && options.frameHashes.empty()) return true;
    std::string dir = options.captureFrames;
    if (!dir.empty()) {
        // The folder itself, not the ones above it: a mistyped path fails.
        std::error_code ec;
        std::filesystem::create_directory(dir, ec);
        if (!std::filesystem::is_directory(dir)) {
            error = "cannot create the frame capture folder " + dir +
                    (ec ? " (" + ec.message() + ")" : std::string());
            return false;
        }
    }
    std::shared_ptr<std::FILE> hashes;
    if (!options.frameHashes.empty()) {
        std::FILE *f = std::fopen(options.frameHashes.c_str(), "w");
        if (!f) {
            error = "cannot create the frame hash file " + options.frameHashes;
            return false;
        }
        hashes.reset(f, [](std::FILE *p) { std::fclose(p); });
    }
    Vga *vga = &m.device<Vga>();  // owns the listener, so outlives every call
    vga->addFrameListener([vga, dir, hashes](const FrameView &frame) {
        // Named for the tick of the sync that began the frame.
        const long long tick = static_cast<long long>(nanosToTicks(vga->frameTime()));
        if (hashes) {
            std::fprintf(hashes.get(), "%lld %016llx\n", tick,
                         static_cast<unsigned long long>(frameHash(frame)));
            std::fflush(hashes.get());
        }
        if (!dir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "%08lld.png", tick);
            const std::string path = (std::filesystem::path(dir) / name).string();
            if (!writePng(path, frame))
                std::fprintf(stderr, "qvx: cannot write %s\n", path.c_str());
        }
    });
    return true;
}

bool saveScreenshot(const std::string &path) {
    return writePng(path, vga().displayed());
}

}  // namespace vpc
