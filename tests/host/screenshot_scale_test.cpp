// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/screenshot_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace vpc {
namespace {

struct ShotCase {
    int w, h, expectW, expectH;
};

class AspectScreenshot : public testing::TestWithParam<ShotCase> {};

// Every mode is saved at 4:3, never squashed, each source column the same width.
TEST_P(AspectScreenshot, IsFourByThreeAtAWholeMultiple) {
    const ShotCase c = GetParam();
    std::vector<std::uint32_t> px(static_cast<std::size_t>(c.w) * c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) px[y * c.w + x] = (x % 2) ? 0xFFFFFF : 0x000000;
    ScaledPicture s = aspectScreenshot(FrameView{c.w, c.h, px});
    ASSERT_EQ(s.width, c.expectW);
    ASSERT_EQ(s.height, c.expectH);
    const int n = s.width / c.w;
    for (int x = 0; x < s.width; ++x)
        ASSERT_EQ(s.pixels[x], ((x / n) % 2) ? 0xFFFFFFu : 0u) << "column " << x;
}

INSTANTIATE_TEST_SUITE_P(Modes, AspectScreenshot,
                         testing::Values(ShotCase{320, 200, 1280, 960},
                                         ShotCase{640, 400, 1280, 960},
                                         ShotCase{640, 200, 1280, 960},
                                         ShotCase{640, 480, 1280, 960},
                                         ShotCase{720, 400, 1440, 1080}));

// Rows keep their colours: a row is one source row, or two blended where they meet.
TEST(AspectScreenshotRows, StripesStayCrisp) {
    std::vector<std::uint32_t> px(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) px[y * 320 + x] = (y / 10) % 2 ? 0xFF0000 : 0x0000FF;
    ScaledPicture s = aspectScreenshot(FrameView{320, 200, px});
    int blended = 0;
    for (int y = 0; y < s.height; ++y) {
        std::uint32_t p = s.pixels[static_cast<std::size_t>(y) * s.width];
        if (p != 0xFF0000 && p != 0x0000FF) ++blended;
    }
    // 19 stripe edges: at most one mixed row each.
    EXPECT_LE(blended, 19);
    EXPECT_EQ(s.pixels[0], 0x0000FFu);
    EXPECT_EQ(s.pixels[static_cast<std::size_t>(s.height - 1) * s.width], 0xFF0000u);
}

}  // namespace
}  // namespace vpc
