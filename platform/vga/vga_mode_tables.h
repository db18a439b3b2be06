// SPDX-License-Identifier: GPL-3.0-or-later
// Register sets and default colours the BIOS loads for each mode it knows.
#pragma once

#include <array>
#include <cstdint>

namespace vpc {

struct VgaModeTable {
    std::uint8_t mode;
    bool graphics;
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint8_t charHeight;  // of the font the mode set selects
    std::uint16_t pageSize;   // bytes of one display page
    std::uint8_t misc;
    std::array<std::uint8_t, 5> seq;
    std::array<std::uint8_t, 25> crtc;
    std::array<std::uint8_t, 9> gfx;
    std::array<std::uint8_t, 21> attr;
};

// The table of a mode, or null for a mode this BIOS does not set.
const VgaModeTable *findModeTable(std::uint8_t mode);

// The colour table a mode set loads: the 64 colours of the 16-colour modes
// (rgbRGB bits) or the 256-colour default of mode 0x13, 6-bit components.
void defaultDac(bool mode256, std::uint8_t (&dac)[256][3]);

}  // namespace vpc
