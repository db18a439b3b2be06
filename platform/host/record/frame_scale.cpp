// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/record/frame_scale.h"

#include <algorithm>

namespace vpc {

void scaleNearest(const FrameView &from, int toW, int toH, std::span<std::uint32_t> to) {
    if (from.width <= 0 || from.height <= 0 || toW <= 0 || toH <= 0) return;
    // Source column of every output column, computed once per picture.
    std::vector<int> column(static_cast<std::size_t>(toW));
    for (int x = 0; x < toW; ++x)
        column[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<std::int64_t>(x) * from.width / toW);
    const std::size_t stride = static_cast<std::size_t>(toW);
    int previousRow = -1;
    for (int y = 0; y < toH; ++y) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * from.height / toH);
        std::uint32_t *out = to.data() + static_cast<std::size_t>(y) * stride;
        if (sy == previousRow) {
            std::copy_n(out - stride, stride, out);  // a repeated row
            continue;
        }
        const std::uint32_t *in = from.pixels.data() + static_cast<std::size_t>(sy) * from.width;
        for (int x = 0; x < toW; ++x) out[x] = in[column[static_cast<std::size_t>(x)]];
        previousRow = sy;
    }
}

void scaleLetterboxed(const FrameView &from, int toW, int toH, std::span<std::uint32_t> to) {
    std::fill(to.begin(), to.end(), 0u);
    if (from.width <= 0 || from.height <= 0) return;
    // The largest size with the source's proportions that fits.
    int w = toW, h = static_cast<int>(static_cast<std::int64_t>(toW) * from.height / from.width);
    if (h > toH) {
        h = toH;
        w = static_cast<int>(static_cast<std::int64_t>(toH) * from.width / from.height);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    std::vector<std::uint32_t> inner(static_cast<std::size_t>(w) * h);
    scaleNearest(from, w, h, inner);
    const int x0 = (toW - w) / 2, y0 = (toH - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(inner.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                    to.begin() + static_cast<std::ptrdiff_t>(y + y0) * toW + x0);
}

std::vector<std::uint32_t> aspectCorrected(const FrameView &from) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kAspectOutputWidth) *
                                   kAspectOutputHeight);
    scaleNearest(from, kAspectOutputWidth, kAspectOutputHeight, out);
    return out;
}

}  // namespace vpc
