// SPDX-License-Identifier: GPL-3.0-or-later
// Making pictures fit a screen mode: fewer colours, and a size of the screen.
#pragma once

#include <vector>

#include "tools/iff/png_read.h"

namespace tools {

// The colours of all the pictures together, reduced to at most `colours` by
// median cut (each colour becomes the mean of its box); pictures that already
// have that few are left as they are. One palette serves them all, so the
// frames of an animation stay on one palette.
void ReduceColours(const std::vector<RgbImage *> &pictures, int colours);

// The picture scaled to fit width x height with its shape kept (an area
// average), centred on black.
RgbImage FitPicture(const RgbImage &picture, int width, int height);

// The number of distinct colours of the pictures together.
std::size_t CountColours(const std::vector<const RgbImage *> &pictures);

}  // namespace tools
