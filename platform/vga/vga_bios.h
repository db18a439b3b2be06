// SPDX-License-Identifier: GPL-3.0-or-later
// The video BIOS services, as the game calls them through INT 10h. Each one
// programs the card through its ports, as the ROM BIOS does, and keeps the
// BIOS data area (segment 0x40) up to date: current mode 0x449, columns
// 0x44A, page size 0x44C, page offset 0x44E, cursor positions 0x450, cursor
// shape 0x460, active page 0x462, CRTC port 0x463, rows - 1 0x484,
// character height 0x485, mode set options 0x487 (bit 7: memory kept),
// VGA flags 0x489 (bit 3: default palette loading off).
//
// The character sets sit in the ROM area at segment 0xC000 (8 x 8 at
// offset 0, 8 x 14 at 0x0800, 8 x 16 at 0x1000); the mode set points
// interrupt vector 0x43 (0000:010C) at the 8 x 8 set in graphics modes and
// at the 8 x 16 set in text mode.
#pragma once

#include <cstdint>
#include <span>

namespace vpc {

class Machine;
class Vga;

inline constexpr std::uint16_t kFontSegment = 0xC000;
inline constexpr std::uint16_t kFont8Offset = 0x0000;
inline constexpr std::uint16_t kFont14Offset = 0x0800;
inline constexpr std::uint16_t kFont16Offset = 0x1000;
inline constexpr std::uint32_t kFontVector = 0x43 * 4;  // 0000:010C
inline constexpr std::uint32_t kBdaCharHeight = 0x485;
inline constexpr std::uint32_t kBdaVideoMode = 0x449;
inline constexpr std::uint8_t kModeKeepMemory = 0x80;  // bit 7 of the mode number

struct VideoModeInfo {
    std::uint8_t mode;     // AL: current mode, bit 7 set when the last set kept memory
    std::uint8_t columns;  // AH
    std::uint8_t page;     // BH
};

struct DisplayCombination {
    std::uint8_t al;         // 0x1A: function supported
    std::uint8_t active;     // BL
    std::uint8_t alternate;  // BH
};

// Registers of an INT 10h call, for code that calls it by number. ES:DX
// (and ES:BP) pointers refer to the machine's conventional memory.
struct VideoRegs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0, bp = 0;
};

// On the current machine's VGA.
VideoModeInfo biosGetVideoMode();           // AH = 0Fh
void biosSetVideoMode(std::uint8_t mode);   // AH = 00h (0x03, 0x0D, 0x0E, 0x11, 0x13)
void biosSetActivePage(std::uint8_t page);  // AH = 05h
void biosSetCursorPosition(std::uint8_t row, std::uint8_t column);        // AH = 02h, page 0
void biosSetPaletteRegister(std::uint8_t reg, std::uint8_t value);        // AX = 1000h
void biosSetOverscan(std::uint8_t colour);                                // AX = 1001h
void biosSetAllPaletteRegisters(std::span<const std::uint8_t, 17> regs);  // AX = 1002h
void biosSetDacRegister(std::uint16_t index, std::uint8_t r, std::uint8_t g,
                        std::uint8_t b);  // AX = 1010h
// AX = 1012h: `count` entries from `first`, three bytes each; stops at the end of `rgb`.
void biosSetDacBlock(std::uint16_t first, std::uint16_t count, std::span<const std::uint8_t> rgb);
// AX = 1200h / 1201h with BL = 31h: default palette loading on mode sets on / off.
void biosDefaultPaletteLoading(bool enabled);
DisplayCombination biosDisplayCombination();  // AX = 1A00h
// By register: also AH = 03h (cursor position and shape) and 0Eh (teletype
// of AL on the text screen, not copied to standard output).
void int10(VideoRegs &r);

// Used by the card at power-on: fonts into the ROM area, BIOS data, mode 3.
void biosPowerOn(Vga &vga, Machine &m);
void biosSetVideoMode(Vga &vga, Machine &m, std::uint8_t mode);

}  // namespace vpc
