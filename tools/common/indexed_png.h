// SPDX-License-Identifier: GPL-3.0-or-later
// Palette pictures as PNG files for the authoring tools: read an indexed PNG
// (or a true-colour one of at most 256 colours, which gets a palette in order
// of first appearance), and write one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;                  // one palette index per pixel, row-major
    std::vector<std::array<std::uint8_t, 3>> palette;  // 8-bit red, green, blue
    int transparent = -1;  // the first fully transparent palette entry, if any
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Empty error on success; otherwise what went wrong, with the file name.
// Transparency is read and dropped: a transparent entry keeps its colour.
std::string readIndexedPng(const std::string &path, IndexedImage &out);
std::string writeIndexedPng(const std::string &path, const IndexedImage &img);
// Whether the file is a palette PNG (colour type 3).
bool isPalettePng(const std::string &path);

// 6-bit DAC values and 8-bit PNG values.
inline std::uint8_t dac6to8(std::uint8_t v) {
    return static_cast<std::uint8_t>(((v & 0x3F) * 255 + 31) / 63);
}
inline std::uint8_t dac8to6(std::uint8_t v) {
    return static_cast<std::uint8_t>((v * 63 + 127) / 255);
}

}  // namespace tools
