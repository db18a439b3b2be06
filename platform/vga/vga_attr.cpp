// SPDX-License-Identifier: GPL-3.0-or-later
// Attribute controller, port 0x3C0 (index and data by a flip-flop that a read
// of input status 1 resets to "index"), read-back at 0x3C1.
//   0x00-0x0F palette (pixel value to 6-bit DAC index), 0x10 mode control
//   (bit 0 graphics, bit 2 line graphics, bit 3 blink, bit 6 256-colour,
//   bit 7 palette bits 4-5 from 0x14), 0x11 overscan, 0x12 colour plane
//   enable, 0x13 horizontal panning, 0x14 colour select. Bit 5 of the index
//   (palette address source) must be set again for the picture to show.
#include "platform/vga/vga.h"

namespace vpc {

void Vga::writeAttr(std::uint8_t v) {
    if (!attrFlipFlop_) {
        // Bit 5 of the index gives the palette back to the display; while it
        // is clear the screen shows only the overscan colour.
        if ((v ^ attrIndex_) & kAttrIndexVideoOn) invalidate();
        attrIndex_ = v & 0x3F;
    } else {
        const int idx = attrIndex_ & 0x1F;
        if (idx < kAttrRegisters) {
            attr_[idx] = v;
            invalidate();
        }
    }
    attrFlipFlop_ = !attrFlipFlop_;
}

std::uint8_t Vga::readAttrData() const {
    const int idx = attrIndex_ & 0x1F;
    return idx < kAttrRegisters ? attr_[idx] : 0;
}

}  // namespace vpc
