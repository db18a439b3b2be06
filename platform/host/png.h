// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files of scanned-out pictures, through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/host.h"

namespace vpc {

// Writes an 8-bit RGB PNG of the frame to a temporary name and renames it
// into place. False (with nothing left at `path`) when it cannot be written.
bool writePng(const std::string &path, const FrameView &frame);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped) as 0xRRGGBB pixels.
bool readPng(const std::string &path, int &width, int &height, std::vector<std::uint32_t> &pixels);

}  // namespace vpc
