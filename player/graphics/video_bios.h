// SPDX-License-Identifier: GPL-3.0-or-later
// The INT 10h and INT 2Fh calls of the display code, one function each, so
// that every routine reaches the video BIOS and the MPEG driver the same way.
#pragma once

#include <cstdint>

std::uint8_t Int10GetMode();         // AH 0Fh: AL
void Int10SetMode(std::uint8_t al);  // AH 00h (bit 7: keep memory)
void Int10ShowPage0();               // AX 0500h
void Int10SetDacBlock(int first, int count, const std::uint8_t *rgb);         // AX 1012h
void Int10SetDac(int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b);  // AX 1010h
void Int10SetAttrRegs(const std::uint8_t *table17);                           // AX 1002h
void Int10SetOverscan(std::uint8_t colour);                                   // AX 1001h
void Int10DefaultPaletteLoading(bool on);  // AH 12h BL 31h: AL 0 on, 1 off
std::uint16_t Int10DisplayCombination();   // AX 1A00h: AL << 8 | BL
std::uint16_t Int2FReelMagic(std::uint16_t ax, std::uint16_t bx);
