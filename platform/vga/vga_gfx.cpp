// SPDX-License-Identifier: GPL-3.0-or-later
// Graphics controller, ports 0x3CE (index) and 0x3CF (data).
//   0 set/reset, 1 enable set/reset, 2 colour compare, 3 data rotate
//   (bits 0-2 count, bits 3-4 function: replace, AND, OR, XOR), 4 read map
//   select, 5 mode (bits 0-1 write mode, bit 3 read mode, bit 4 odd/even),
//   6 miscellaneous (bit 0 graphics, bits 2-3 memory map), 7 colour don't
//   care, 8 bit mask.
#include "platform/vga/vga.h"

namespace vpc {

void Vga::writeGfx(std::uint8_t idx, std::uint8_t v) {
    if (idx > kGfxBitMask) return;
    gfx_[idx] = v;
    updateWritePath();
}

}  // namespace vpc
