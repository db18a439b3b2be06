// SPDX-License-Identifier: GPL-3.0-or-later
// Reading PNG pictures for the encoders (libpng).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
    std::uint32_t at(int x, int y) const {
        const std::uint8_t *p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
        return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

// A w x h picture whose pixel (x, y) is colour(x, y), 0xRRGGBB.
template <class Colour>
RgbImage MakeRgbImage(int w, int h, Colour colour) {
    RgbImage img;
    img.width = w;
    img.height = h;
    img.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    std::uint8_t *p = img.rgb.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            std::uint32_t c = colour(x, y);
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
        }
    return img;
}

// Reads any PNG as 8-bit RGB (alpha dropped). False with a message in err.
bool ReadPngRgb(const std::string &path, RgbImage &out, std::string &err);
// Writes 8-bit RGB.
bool WritePngRgb(const std::string &path, const RgbImage &img, std::string &err);

}  // namespace tools
