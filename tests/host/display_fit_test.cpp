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
        // Integer: 3 x 3.6 is not whole; 3 x 4 = 960 x 800 does not fit 720, so 3 x 3.
        FitCase{960, 720, 320, 200, ScaleMode::Integer, {0, 60, 960, 600}},
        FitCase{1280, 1000, 320, 200, ScaleMode::Integer, {0, 0, 1280, 1000}},
        FitCase{1920, 1080, 640, 400, ScaleMode::Integer, {320, 140, 1280, 800}},
        // A window smaller than the picture falls back to smooth scaling.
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
