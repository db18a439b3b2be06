// SPDX-License-Identifier: GPL-3.0-or-later
// A 5 x 7 bitmap font for the demo's screens: capitals, digits and the
// punctuation the screens use. Lower case is drawn as capitals.
#pragma once

#include <cstdint>

namespace demo {

inline constexpr int kGlyphW = 5;
inline constexpr int kGlyphH = 7;

// Rows of the glyph for c, top first, bit 4 the leftmost pixel; null for a
// character the font does not have (drawn as a blank).
const std::uint8_t *glyph(char c);

}  // namespace demo
