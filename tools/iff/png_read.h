// Reading PNG pictures for the encoders (libpng).
#pragma once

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

// Reads any PNG as 8-bit RGB (alpha dropped). False with a message in err.
bool ReadPngRgb(const std::string &path, RgbImage &out, std::string &err);
// Writes 8-bit RGB.
bool WritePngRgb(const std::string &path, const RgbImage &img, std::string &err);

}  // namespace tools
