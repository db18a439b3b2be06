// SPDX-License-Identifier: GPL-3.0-or-later
// A screenshot as the player sees it: the frame buffer at 4:3, at a whole
// multiple of its width (1280 x 960 for 320 x 200 and for 640 x 400).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/host.h"

namespace vpc {

struct ScaledPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Columns are repeated a whole number of times; rows are scaled sharply: each
// output row is one source row, or a blend of two only where a source row
// ends inside it, so no row is drawn wider than another.
ScaledPicture aspectScreenshot(const FrameView &frame);

}  // namespace vpc
