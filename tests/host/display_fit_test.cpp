// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/display_fit.h"

#include <gtest/gtest.h>

namespace vpc {
namespace {

struct FitCase {
    int winW, winH, picW, picH;
    ScaleMode mode;
    Rect expected;
};

class FitPicture : public testing::TestWithParam<FitCase> {};

TEST_P(FitPicture, KeepsFourByThreeAndCentres) {
    const FitCase &c = GetParam();
    Rect r = fitPicture(c.winW, c.winH, c.picW, c.picH, c.mode);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitPicture,
    testing::Values(
        // 320 x 200 pixels are taller than wide: shown as 4:3.
        FitCase{960, 720, 320, 200, ScaleMode::Smooth, {0, 0, 960, 720}},
        FitCase{1920, 1080, 320, 200, ScaleMode::Smooth, {240, 0, 1440, 1080}},
        FitCase{800, 800, 640, 400, ScaleMode::Smooth, {0, 100, 800, 600}},
        FitCase{960, 720, 320, 200, ScaleMode::Sharp, {0, 0, 960, 720}},
        // Integer: 4:3 within 1%. 320 x 200 needs 5 x 6 (1600 x 1200); 4 x 5
        // (1280 x 1000, 1.28:1) is 4% off, so smaller windows get the 4:3 fit.
        FitCase{1600, 1200, 320, 200, ScaleMode::Integer, {0, 0, 1600, 1200}},
        FitCase{1700, 1300, 320, 200, ScaleMode::Integer, {50, 50, 1600, 1200}},
        FitCase{960, 720, 320, 200, ScaleMode::Integer, {0, 0, 960, 720}},
        FitCase{1280, 1000, 320, 200, ScaleMode::Integer, {0, 20, 1280, 960}},
        FitCase{1920, 1080, 640, 480, ScaleMode::Integer, {320, 60, 1280, 960}},
        FitCase{1920, 1080, 640, 400, ScaleMode::Integer, {240, 0, 1440, 1080}},
        // A window smaller than the picture gets the 4:3 fit too.
        FitCase{200, 150, 320, 200, ScaleMode::Integer, {0, 0, 200, 150}}));

TEST(WindowToPicture, MapsThroughTheLetterboxAndClamps) {
    Rect dest{240, 0, 1440, 1080};
    int x = 0, y = 0;
    windowToPicture(dest, 320, 200, 240 + 720, 540, x, y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    windowToPicture(dest, 320, 200, 10, 2000, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 199);
}

}  // namespace
}  // namespace vpc
