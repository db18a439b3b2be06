// SPDX-License-Identifier: GPL-3.0-or-later
// DAC: 256 colour registers of three 6-bit components.
//   0x3C8 write index, 0x3C7 read index (reading 0x3C7 gives the DAC state:
//   0 after a write index, 3 after a read index), 0x3C9 data: red, green,
//   blue in turn, the index advancing after blue; 0x3C6 pixel mask.
#include "platform/vga/vga.h"

namespace vpc {

void Vga::writeDac(std::uint16_t port, std::uint8_t v) {
    switch (port) {
        case kPortDacWriteIndex:
            dacWriteIndex_ = v;
            dacComponent_ = 0;
            dacReading_ = false;
            break;
        case kPortDacReadIndex:
            dacReadIndex_ = v;
            dacComponent_ = 0;
            dacReading_ = true;
            break;
        default:  // data
            // A write lands as a whole entry once its blue component arrives.
            dacPending_[dacComponent_] = v & 0x3F;
            if (++dacComponent_ == 3) {
                dac_[dacWriteIndex_][0] = dacPending_[0];
                dac_[dacWriteIndex_][1] = dacPending_[1];
                dac_[dacWriteIndex_][2] = dacPending_[2];
                ++dacWriteIndex_;
                dacComponent_ = 0;
                invalidate();
            }
            break;
    }
}

// The same as a write of the index and then of each byte to the data port,
// with the pictures invalidated once, and only when a colour changed.
void Vga::writeDacColours(std::uint8_t first, std::span<const std::uint8_t> bytes) {
    writeDac(kPortDacWriteIndex, first);
    bool changed = false;
    for (std::uint8_t b : bytes) {
        dacPending_[dacComponent_] = b & 0x3F;
        if (++dacComponent_ == 3) {
            std::uint8_t *entry = dac_[dacWriteIndex_];
            if (entry[0] != dacPending_[0] || entry[1] != dacPending_[1] ||
                entry[2] != dacPending_[2]) {
                entry[0] = dacPending_[0];
                entry[1] = dacPending_[1];
                entry[2] = dacPending_[2];
                changed = true;
            }
            ++dacWriteIndex_;
            dacComponent_ = 0;
        }
    }
    if (changed) invalidate();
}

std::uint8_t Vga::readDac(std::uint16_t port) {
    switch (port) {
        case kPortDacWriteIndex:
            return dacWriteIndex_;
        case kPortDacReadIndex:
            return dacReading_ ? 0x03 : 0x00;
        default: {
            const std::uint8_t v = dac_[dacReadIndex_][dacComponent_];
            if (++dacComponent_ == 3) {
                dacComponent_ = 0;
                ++dacReadIndex_;
            }
            return v;
        }
    }
}

}  // namespace vpc
