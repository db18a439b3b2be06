// Pictures made with qvxtool ilbm encode render back pixel for pixel in every
// mode entry that shows pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "player/graphics/view.h"
#include "player/startup/services.h"

namespace {

// A distinct colour for each index, never two equal after scaling to 6 bits.
std::uint32_t PaletteColour(int i) {
    std::uint32_t r = static_cast<std::uint32_t>((i * 37 + 5) % 64) * 4;
    std::uint32_t g = static_cast<std::uint32_t>((i * 11) % 64) * 4;
    std::uint32_t b = static_cast<std::uint32_t>(i / 64 * 16 + (i % 7)) * 4;
    return r << 16 | g << 8 | b;
}

// Wide blocks that compress well, with a row of single-pixel detail every 16 rows.
int PatternIndex(int x, int y, int colours) {
    if (y % 16 == 3) return (x * 7 + y) % colours;
    return ((x / 32) * 5 + (y / 8) * 3) % colours;
}

struct Case {
    const char *name;
    int width, height, planes;
    std::vector<std::string> options;
    int wantMode;
    int screenW, screenH;
};

class RenderModes : public GfxTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RenderModes, RendersThePngPixelForPixel) {
    const Case &c = GetParam();
    int colours = 1 << c.planes;
    tools::RgbImage img = Image(c.width, c.height, [&](int x, int y) {
        return PaletteColour(PatternIndex(x, y, colours));
    });
    SavePng("in.png", img);
    std::vector<std::string> args = {"encode", path("in.png"), path("pic.iff"), "--planes",
                                     std::to_string(c.planes)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Tool(tools::IlbmCommand, args), 0);

    FileInfo *fi = bopen(dosPath("pic.iff").c_str());
    ASSERT_NE(fi, nullptr);
    ViewPtr v = ReadIFF(fi);
    bclose(fi);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ViewMode, c.wantMode);
    EXPECT_EQ(v->OrigY, c.height);
    DisposeView(v);

    tools::Picture pic;
    std::string err;
    ASSERT_TRUE(tools::RenderIff(dosPath("pic.iff").c_str(), 0, pic, err)) << err;
    ASSERT_EQ(pic.width, c.screenW);
    ASSERT_EQ(pic.height, c.screenH);
    int bad = 0;
    for (int y = 0; y < c.screenH && bad < 5; ++y)
        for (int x = 0; x < c.screenW && bad < 5; ++x) {
            std::uint32_t want = Shown(img.at(x, y));
            std::uint32_t got = pic.pixels[static_cast<std::size_t>(y) * pic.width + x];
            if (got != want) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", want "
                              << want;
                ++bad;
            }
        }
}

const Case kCases[] = {
    {"e0_8planes_byterun", 320, 200, 8, {}, 0, 320, 200},
    {"e0_8planes_raw", 320, 200, 8, {"--compress", "none"}, 0, 320, 200},
    {"e0_5planes_mask", 320, 200, 5, {"--mask"}, 0, 320, 200},
    {"e0_1plane", 320, 200, 1, {"--compress", "none", "--mask"}, 0, 320, 200},
    {"e0_page256_camg", 320, 256, 6, {}, 0, 320, 200},
    {"e1_8planes", 320, 400, 8, {}, 1, 320, 400},
    {"e1_mask_raw", 320, 400, 3, {"--mask", "--compress", "none"}, 1, 320, 400},
    {"e2_4planes", 640, 200, 4, {}, 2, 640, 200},
    {"e2_mask_raw", 640, 200, 2, {"--mask", "--compress", "none"}, 2, 640, 200},
    {"e3_4planes", 640, 400, 4, {}, 3, 640, 400},
    {"e3_mask", 640, 400, 4, {"--mask"}, 3, 640, 400},
};

INSTANTIATE_TEST_SUITE_P(Pictures, RenderModes, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
