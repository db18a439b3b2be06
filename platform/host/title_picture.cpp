// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/title_picture.h"

#include <memory>
#include <vector>

#include "platform/host/png.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace vpc {

namespace {

// A picture shown this long is one a person looks at: the title, not a fade.
constexpr Nanos kStillFor = 2 * kNanosPerSecond;

struct Watch {
    std::string file;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    Nanos since = 0;
    bool done = false;
};

}  // namespace

void watchForTitlePicture(Machine &m, const std::string &file) {
    if (file.empty()) return;
    auto watch = std::make_shared<Watch>();
    watch->file = file;
    Vga *vga = &m.device<Vga>();  // owns the listener, so outlives every call
    vga->addFrameListener([vga, watch](const FrameView &frame) {
        if (watch->done) return;
        const Nanos now = vga->frameTime();
        if (watch->width > 0 && now - watch->since >= kStillFor) {
            FrameView still{watch->width, watch->height, watch->pixels};
            watch->done = writePng(watch->file, still);
            if (watch->done) return;
        }
        watch->width = frame.width;
        watch->height = frame.height;
        watch->pixels.assign(frame.pixels.begin(), frame.pixels.end());
        watch->since = now;
    });
}

}  // namespace vpc
