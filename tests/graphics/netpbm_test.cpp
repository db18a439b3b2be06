// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures written by another program (netpbm's ppmtoilbm) render as that
// program's own ilbmtoppm decodes them, after the palette scaling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx_fixture.h"

namespace {

bool HaveNetpbm() {
    return std::system(
               "command -v ppmtoilbm >/dev/null 2>&1 && command -v ilbmtoppm >/dev/null 2>&1") == 0;
}

// Reads a binary PPM (P6, maxval 255) as 0xRRGGBB pixels.
bool ReadPpm(const std::string &path, int &w, int &h, std::vector<std::uint32_t> &px) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255) return false;
    std::vector<unsigned char> raw(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char *>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!in) return false;
    px.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint32_t>(raw[3 * i] << 16 | raw[3 * i + 1] << 8 | raw[3 * i + 2]);
    return true;
}

struct Case {
    const char *name;
    int width, height, colours;
    const char *options;
};

class Netpbm : public GfxTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Netpbm, RendersAsIlbmtoppmDecodes) {
    if (!HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
    const Case &c = GetParam();
    {
        std::ofstream out(path("in.ppm"), std::ios::binary);
        out << "P6 " << c.width << " " << c.height << " 255\n";
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int i = (x / 7 + y / 3 + (x * y) % 3) % c.colours;
                out.put(static_cast<char>((i * 37) % 256))
                    .put(static_cast<char>((i * 91) % 256))
                    .put(static_cast<char>((i * 53 + 17) % 256));
            }
    }
    std::string cmd = "ppmtoilbm " + std::string(c.options) + " '" + path("in.ppm") + "' > '" +
                      path("pic.iff") + "' 2>/dev/null && ilbmtoppm '" + path("pic.iff") + "' > '" +
                      path("back.ppm") + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int w = 0, h = 0;
    std::vector<std::uint32_t> want;
    ASSERT_TRUE(ReadPpm(path("back.ppm"), w, h, want));

    tools::Picture pic;
    std::string err;
    ASSERT_TRUE(tools::RenderIff(dosPath("pic.iff").c_str(), 0, pic, err)) << err;
    ASSERT_EQ(pic.width, w);
    ASSERT_EQ(pic.height, h);
    int bad = 0;
    for (int i = 0; i < w * h && bad < 5; ++i)
        if (pic.pixels[static_cast<std::size_t>(i)] != Shown(want[static_cast<std::size_t>(i)])) {
            ADD_FAILURE() << "pixel " << i % w << "," << i / w;
            ++bad;
        }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Netpbm,
                         ::testing::Values(Case{"e0_16_byterun1", 320, 200, 16, "-maxplanes 4"},
                                           Case{"e0_16_raw", 320, 200, 16,
                                                "-maxplanes 4 -nocompress"},
                                           Case{"e0_200_colours", 320, 200, 200, "-maxplanes 8"},
                                           Case{"e0_5_planes_fixed", 320, 200, 20, "-fixplanes 5"},
                                           Case{"e2_16_colours", 640, 200, 16, "-maxplanes 4"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
