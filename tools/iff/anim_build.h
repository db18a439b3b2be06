// SPDX-License-Identifier: GPL-3.0-or-later
// Building a method-5 animation from a sequence of pictures.
#pragma once

#include <string>
#include <vector>

#include "tools/iff/iff_write.h"

namespace tools {

struct AnimOptions {
    IlbmOptions ilbm;
    int fps = 10;  // frames a second, stored as each frame's delay and in DPAN
};

// The frames play P0, P1, ..., P(n-1) and loop: double-buffered deltas where
// delta k is taken from the picture two frames back, and two final deltas lead
// back to P0 and P1 so that the loop resumes at the second delta.
bool BuildAnim(const std::vector<RgbImage> &frames, const AnimOptions &opt, Bytes &out,
               std::string &err);
// The same from pictures that already share one palette (that of the first).
bool BuildAnimIndexed(const std::vector<Indexed> &pics, const AnimOptions &opt, Bytes &out,
                      std::string &err);

}  // namespace tools
