// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS character sets: code page 437 glyphs, 8 dots wide, built at start
// from Debian's console fonts (console-setup-linux) through their Unicode
// tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vpc {

struct PsfFont;

inline constexpr const char *kConsoleFontDir = "/usr/share/consolefonts";

// The Unicode character that each code page 437 byte shows (0x00-0x1F and
// 0x7F as the symbols the PC's character ROM draws there).
extern const char32_t kCp437Unicode[256];

// 256 glyphs of `height` rows (one byte per row, bit 7 leftmost) in code page
// 437 order; loaded once. Glyphs the fonts lack are blank. Never null for
// heights 1..32.
const std::uint8_t *textFont(int height);

// Fills `out` (256 * height bytes) with the code page 437 glyphs found in
// `fonts`, the first font that has a character winning. Returns how many
// of the 256 characters were found; `found` (when given) marks which.
int buildCp437Glyphs(std::span<const PsfFont> fonts, int height, std::span<std::uint8_t> out,
                     std::array<bool, 256> *found = nullptr);

}  // namespace vpc
