// SPDX-License-Identifier: GPL-3.0-or-later
// The size a picture is shown at outside the window (recordings, screenshots):
// every VGA mode fills a 4:3 screen, so each is scaled to 1280 x 960 — four
// times 320 x 240, a whole multiple of the 320- and 640-pixel widths — with
// nearest-neighbour sampling, so no colour is ever blended.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/host.h"

namespace vpc {

inline constexpr int kAspectOutputWidth = 1280;
inline constexpr int kAspectOutputHeight = 960;

// Scales `from` into a `toW` x `toH` picture by nearest neighbour: output
// pixel (x, y) takes source pixel (x * w / toW, y * h / toH).
void scaleNearest(const FrameView &from, int toW, int toH, std::span<std::uint32_t> to);

// Scales `from` into `toW` x `toH` keeping its own pixel proportions, centred,
// with black bars where the shapes differ (a raw recording's mode change).
void scaleLetterboxed(const FrameView &from, int toW, int toH, std::span<std::uint32_t> to);

// The picture as a person sees it: 4:3 at 1280 x 960.
std::vector<std::uint32_t> aspectCorrected(const FrameView &from);

}  // namespace vpc
