// SPDX-License-Identifier: GPL-3.0-or-later
// CRT controller, ports 0x3D4 (index) and 0x3D5 (data); 0x3B4/0x3B5 with
// monochrome addressing.
//   1 horizontal display end (character clocks - 1), 7 overflow (bit 1 and 6:
//   vertical display end bits 8 and 9), 9 maximum scan line (bits 0-4 lines
//   per row - 1, bit 7 double scan), 0x0A/0x0B cursor shape, 0x0C/0x0D start
//   address (taken by the display at the next vertical retrace), 0x0E/0x0F
//   cursor location, 0x11 bit 7 write-protects registers 0-7, 0x12 vertical
//   display end, 0x13 offset (row stride in words), 0x14 underline (bit 6
//   doubleword addressing), 0x17 mode control (bit 6 byte mode).
#include "platform/vga/vga.h"

namespace vpc {

void Vga::writeCrtc(std::uint8_t idx, std::uint8_t v) {
    if (idx >= kCrtcRegisters) return;
    // With the protect bit set, registers 0-7 ignore writes except the
    // line-compare bit 4 of the overflow register.
    if (idx <= kCrtcOverflow && (crtc_[kCrtcVertRetraceEnd] & 0x80)) {
        if (idx != kCrtcOverflow) return;
        v = static_cast<std::uint8_t>((crtc_[idx] & ~0x10) | (v & 0x10));
    }
    crtc_[idx] = v;
    // The start address is only looked at by the next retrace.
    if (idx != kCrtcStartHigh && idx != kCrtcStartLow) invalidate();
}

}  // namespace vpc
