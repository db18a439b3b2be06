// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/screenshot_scale.h"

#include <algorithm>
#include <cmath>

namespace vpc {
namespace {

// The screenshot is at least this wide.
constexpr int kMinWidth = 1280;

std::uint32_t blend(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

}  // namespace

ScaledPicture aspectScreenshot(const FrameView &frame) {
    ScaledPicture out;
    const int w = frame.width, h = frame.height;
    if (w <= 0 || h <= 0 || frame.pixels.size() < static_cast<std::size_t>(w) * h) return out;
    const int nx = (kMinWidth + w - 1) / w;
    out.width = w * nx;
    out.height = out.width * 3 / 4;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    const double scale = static_cast<double>(out.height) / h;
    for (int y = 0; y < out.height; ++y) {
        // The output row's centre in source rows; the blend is limited to the
        // one output row where two source rows meet.
        const double centre = (y + 0.5) / scale - 0.5;
        const int i = static_cast<int>(std::floor(centre));
        const double t = std::clamp((centre - i - 0.5) * scale + 0.5, 0.0, 1.0);
        const int r0 = std::clamp(i, 0, h - 1), r1 = std::clamp(i + 1, 0, h - 1);
        const std::uint32_t *a = frame.pixels.data() + static_cast<std::size_t>(r0) * w;
        const std::uint32_t *b = frame.pixels.data() + static_cast<std::size_t>(r1) * w;
        std::uint32_t *dst = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = t <= 0 ? a[x] : t >= 1 ? b[x] : blend(a[x], b[x], t);
            std::fill(dst + x * nx, dst + (x + 1) * nx, p);
        }
    }
    return out;
}

}  // namespace vpc
