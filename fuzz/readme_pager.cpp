// SPDX-License-Identifier: GPL-3.0-or-later
// The README pager's page layout over arbitrary text.
#include <cstdint>
#include <vector>

#include "installer/readme.h"
#include "installer/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static std::vector<std::uint8_t> font(inst::kFontBytes, 1), back(inst::kImageBytes);
    inst::FontImage = font.data();
    inst::BackBuffer = back.data();
    inst::BuildFontTables();
    std::vector<std::uint8_t> text(data, data + size);
    text.push_back(inst::kTextEnd);
    volatile long sink = 0;
    long at = 0;
    for (int page = 0; page < inst::kMaxReadmePages && at >= 0; ++page) {
        const long next = inst::LayoutPage(text.data(), static_cast<std::uint32_t>(text.size()),
                                           static_cast<std::uint32_t>(at), true);
        if (next >= 0 && next <= at) break;  // no progress: stop
        at = next;
        sink = sink + at;
    }
    sink = sink + back[200 * 59 + 12];
    return 0;
}
