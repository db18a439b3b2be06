// SPDX-License-Identifier: GPL-3.0-or-later
// The showcase's caption font (see font.cpp).
#pragma once

#include <string>

namespace showcase {

inline constexpr int kFontH = 9;

// The glyph's rows, top first ('#' is ink), or null for a character the font
// lacks (drawn as a blank the width of a space).
const char *const *glyphRows(char c);
int glyphWidth(char c);
// Width in pixels of a line of text with one pixel between glyphs.
int textWidth(const std::string &s);

}  // namespace showcase
