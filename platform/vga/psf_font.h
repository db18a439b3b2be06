// SPDX-License-Identifier: GPL-3.0-or-later
// Reader for PC screen fonts (PSF version 1 and 2), as Debian's console
// fonts ship them, with the Unicode table that says which characters each
// glyph draws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vpc {

struct PsfFont {
    int width = 8;
    int height = 0;
    int bytesPerRow = 1;
    int glyphCount = 0;
    std::vector<std::uint8_t> glyphs;            // glyphCount * height * bytesPerRow
    std::vector<std::vector<char32_t>> unicode;  // per glyph; empty without a table
};

// Parses an uncompressed PSF font. On failure `error` says what is wrong.
bool parsePsf(std::span<const std::uint8_t> data, PsfFont &out, std::string &error);
// Reads a font file, gzip-compressed or not.
bool loadPsfFile(const std::string &path, PsfFont &out, std::string &error);

}  // namespace vpc
