// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures made with qvxtool ilbm encode render back pixel for pixel in every
// mode entry that shows pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "player/graphics/view.h"
#include "player/services/services.h"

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

namespace {

// Colours of 4-bit components (multiples of 17); each row starts with 16
// pixels of one colour and then changes one component every 32 pixels, so a
// HAM6 encoding reproduces every pixel exactly.
tools::RgbImage HamImage(int w, int h) {
    return GfxTest::Image(w, h, [](int x, int y) -> std::uint32_t {
        std::uint32_t r = 3, g = 9, b = 12;
        if (x >= 16) {
            std::uint32_t seed = static_cast<std::uint32_t>(y / 4) * 2654435761u + 12345;
            for (int step = 1; step <= (x + 16) / 32; ++step) {
                seed = seed * 1103515245u + 12345;
                std::uint32_t v = (seed >> 16) & 15;
                switch ((seed >> 24) % 3) {
                    case 0:
                        r = v;
                        break;
                    case 1:
                        g = v;
                        break;
                    default:
                        b = v;
                        break;
                }
            }
        }
        return (r * 17) << 16 | (g * 17) << 8 | b * 17;
    });
}

// What a HAM pixel shows: its 12-bit colour through the 3-3-2 colour table.
std::uint32_t HamShown(std::uint32_t c) {
    std::uint32_t r4 = (c >> 16 & 0xFF) / 17, g4 = (c >> 8 & 0xFF) / 17, b4 = (c & 0xFF) / 17;
    auto d = [](std::uint32_t six) {
        return static_cast<std::uint32_t>(vpc::dacTo8(static_cast<std::uint8_t>(six)));
    };
    return d(9 * (r4 >> 1)) << 16 | d(9 * (g4 >> 1)) << 8 | d(21 * (b4 >> 2));
}

struct HamCase {
    const char *name;
    int height;
    int wantMode;
};

class RenderHam : public GfxTest, public ::testing::WithParamInterface<HamCase> {};

TEST_P(RenderHam, ShowsHamThroughThe332Table) {
    const HamCase &c = GetParam();
    tools::RgbImage img = HamImage(320, c.height);
    SavePng("ham.png", img);
    ASSERT_EQ(Tool(tools::IlbmCommand, {"encode", path("ham.png"), path("ham.iff"), "--ham"}), 0);

    FileInfo *fi = bopen(dosPath("ham.iff").c_str());
    ASSERT_NE(fi, nullptr);
    ViewPtr v = ReadIFF(fi);
    bclose(fi);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ViewMode, c.wantMode);
    ViewHWInit(v, 1);
    ViewHWRead(v, 0);
    EXPECT_EQ(v->NumPlanes, 8);
    EXPECT_EQ(v->PalSize, 256);
    ViewHWLoadPal(v, v->Pallette);
    tools::Picture pic = tools::Scanout();
    DisposeView(v);
    ASSERT_EQ(pic.height, c.height);
    int bad = 0;
    for (int y = 0; y < c.height && bad < 5; ++y)
        for (int x = 0; x < 320 && bad < 5; ++x)
            if (pic.pixels[static_cast<std::size_t>(y) * 320 + x] != HamShown(img.at(x, y))) {
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is "
                              << pic.pixels[static_cast<std::size_t>(y) * 320 + x] << ", want "
                              << HamShown(img.at(x, y));
                ++bad;
            }
}

INSTANTIATE_TEST_SUITE_P(Pictures, RenderHam,
                         ::testing::Values(HamCase{"e4_320x200", 200, 4},
                                           HamCase{"e5_320x400", 400, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// The pointer saved, drawn and restored at the screen edges leaves the page as it was.
struct PointerCase {
    const char *name;
    int width, height, planes;
    int wantMode;
};

class PointerEdges : public GfxTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerEdges, RestoreLeavesThePictureUnchanged) {
    const PointerCase &c = GetParam();
    int colours = 1 << c.planes;
    // Colour 0 is never used, so every drawn pointer pixel (outline colour 0) shows.
    tools::RgbImage img = Image(c.width, c.height, [&](int x, int y) {
        return PaletteColour(1 + PatternIndex(x, y, colours - 1));
    });
    SavePng("p.png", img);
    ASSERT_EQ(Tool(tools::IlbmCommand,
                   {"encode", path("p.png"), path("p.iff"), "--planes", std::to_string(c.planes)}),
              0);
    FileInfo *fi = bopen(dosPath("p.iff").c_str());
    ASSERT_NE(fi, nullptr);
    ViewPtr v = ReadIFF(fi);
    bclose(fi);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->ViewMode, c.wantMode);
    ViewHWInit(v, 1);
    ViewHWRead(v, 0);

    auto &vga = vpc::vga();
    auto snapshot = [&] {
        std::vector<std::uint8_t> s;
        for (int p = 0; p < 4; ++p)
            for (std::uint32_t a = 0; a < 0x8000; ++a) s.push_back(vga.planeByte(p, a));
        return s;
    };
    const std::vector<std::uint8_t> before = snapshot();
    bool wide = c.width == 640;
    int rowStep = c.height == 400 ? 160 : 80;  // bytes per pointer-space row
    struct Pos {
        int x, y;
    } positions[] = {{100, 50}, {100, 190}, {100, 184}, {310, 60}, {319, 100}, {319, 199}, {0, 0}};
    for (Pos p : positions) {
        UpdatePointer(v, p.x, p.y);
        ShowPointer(v);
        // The pointer's corner pixel is its outline colour 0.
        if (wide) {
            std::uint32_t a = static_cast<std::uint32_t>(rowStep * p.y + p.x / 4);
            int bit = 7 - (2 * p.x) % 8;
            for (int pl = 0; pl < 4; ++pl)
                EXPECT_EQ(vga.planeByte(pl, a) >> bit & 1, 0) << p.x << "," << p.y;
        } else {
            EXPECT_EQ(vga.planeByte(p.x & 3, static_cast<std::uint32_t>(rowStep * p.y + p.x / 4)),
                      0)
                << p.x << "," << p.y;
        }
        // Nothing spills past the right edge into the start of the next row.
        if (p.x >= 310 && p.y < 199) {
            std::uint32_t next = static_cast<std::uint32_t>(rowStep * p.y + 80);
            for (int pl = 0; pl < 4; ++pl)
                EXPECT_EQ(vga.planeByte(pl, next),
                          before[static_cast<std::size_t>(pl) * 0x8000 + next]);
        }
        HidePointer(v);
        ASSERT_EQ(snapshot(), before) << "after the pointer at " << p.x << "," << p.y;
    }
    DisposeView(v);
}

INSTANTIATE_TEST_SUITE_P(Families, PointerEdges,
                         ::testing::Values(PointerCase{"v13", 320, 200, 8, 0},
                                           PointerCase{"v13i", 320, 400, 4, 1},
                                           PointerCase{"ve", 640, 200, 4, 2},
                                           PointerCase{"v11", 640, 400, 4, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
