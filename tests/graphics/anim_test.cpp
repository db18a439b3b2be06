// SPDX-License-Identifier: GPL-3.0-or-later
// Animations made with qvxtool anim encode play back frame by frame, through
// two full loops, as the shot runner drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "player/graphics/display.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"

namespace {

struct Case {
    const char *name;
    int width, height, planes, wantMode;
    int shownRows;  // the mode's rows: a taller animation is cut there
};

class AnimPlayback : public PlayerViewTest, public ::testing::WithParamInterface<Case> {};

TEST_P(AnimPlayback, ShowsEveryFrameThroughTwoLoops) {
    const Case &c = GetParam();
    const int n = 4;
    std::vector<tools::RgbImage> frames;
    std::vector<std::string> args = {"encode"};
    for (int k = 0; k < n; ++k) {
        // A block moving over a striped backdrop, and a frame-dependent corner.
        frames.push_back(Image(c.width, c.height, [&](int x, int y) -> std::uint32_t {
            int colour = (x / 32 + y / 10) % 3;
            if (x >= 40 * k + 20 && x < 40 * k + 90 && y >= 50 + 10 * k && y < 120)
                colour = 3 + k % 2;
            if (x < 16 && y < 16) colour = 5 + k;
            if (y >= 200) colour = (x / 32 + y / 10 + k) % 3;  // below a 200-line picture
            static const std::uint32_t pal[] = {0x102030, 0x405060, 0x708090, 0xF0F000, 0x00F0F0,
                                                0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
            return pal[colour];
        }));
        std::string name = "f" + std::to_string(k) + ".png";
        SavePng(name, frames.back());
        args.push_back(path(name));
    }
    args.push_back(path("a.anim"));
    args.insert(args.end(), {"--planes", std::to_string(c.planes), "--fps", "12"});
    ASSERT_EQ(Tool(tools::AnimCommand, args), 0);

    Shot shot{};
    shot.Gr.gr_BackDropType = 1;
    TheShotState().CurrentShot = &shot;
    TheGraphics().CurrentView = StartingView();
    ViewHWInit(TheGraphics().CurrentView, 1);
    ASSERT_EQ(GetFrame(dosPath("a.anim").c_str()), 1);
    ASSERT_EQ(TheGraphics().NewView->ViewMode, c.wantMode);
    Fade(TheGraphics().CurrentView, TheGraphics().NewView, 2, 0);
    DisposeView(TheGraphics().CurrentView);
    TheGraphics().CurrentView = TheGraphics().NewView;
    StartAnimation(TheGraphics().CurrentView);

    auto expectFrame = [&](int k, int step) {
        tools::Picture pic = tools::Scanout();
        ASSERT_EQ(pic.width, c.width);
        ASSERT_EQ(pic.height, c.shownRows);
        const tools::RgbImage &want = frames[static_cast<std::size_t>(k)];
        int bad = 0;
        for (int y = 0; y < c.shownRows && bad < 3; ++y)
            for (int x = 0; x < c.width && bad < 3; ++x)
                if (pic.pixels[static_cast<std::size_t>(y) * c.width + x] != Shown(want.at(x, y))) {
                    ADD_FAILURE() << "step " << step << ": pixel " << x << "," << y
                                  << " differs from frame " << k;
                    ++bad;
                }
        EXPECT_EQ(TheGraphics().CurrentView->currFrNum, k + 1) << "step " << step;
    };
    expectFrame(0, 0);
    for (int step = 1; step <= 2 * n + 1; ++step) {
        Animate(TheGraphics().CurrentView);
        expectFrame(step % n, step);
    }
    DisposeView(TheGraphics().CurrentView);
}

INSTANTIATE_TEST_SUITE_P(Animations, AnimPlayback,
                         ::testing::Values(Case{"v13_320x200", 320, 200, 4, 0, 200},
                                           Case{"v13i_320x400", 320, 400, 4, 1, 400},
                                           Case{"ve_640x200x16", 640, 200, 4, 2, 200},
                                           Case{"v11_640x400x16", 640, 400, 4, 3, 400},
                                           Case{"v13_320x256_cut", 320, 256, 4, 0, 200},
                                           Case{"ve_640x256_cut", 640, 256, 4, 2, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AnimTiming, FramePeriods) {
    AnimFrame f{};
    f.Hdr.Iff.reltime = 5;
    EXPECT_EQ(FramePeriod(12, &f), 6);
    EXPECT_EQ(FramePeriod(100, &f), 0);
    EXPECT_EQ(FramePeriod(0, &f), 6);
    f.Hdr.Iff.reltime = 0;
    EXPECT_EQ(FramePeriod(0, &f), 0);
}

}  // namespace

namespace {

class Backdrop : public GfxTest {
  protected:
    ~Backdrop() override {
        TheShotState().CurrentShot = nullptr;
        TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
    }
};

TEST_F(Backdrop, AMissingFileKeepsTheOldPictureButDetachesItsAnimation) {
    std::vector<std::string> args = {"encode"};
    for (int k = 0; k < 2; ++k) {
        SavePng("f" + std::to_string(k) + ".png", Image(320, 200, [k](int x, int y) {
                    return (x + y + k) % 2 ? 0x808080u : 0x202020u;
                }));
        args.push_back(path("f" + std::to_string(k) + ".png"));
    }
    args.push_back(path("a.anim"));
    ASSERT_EQ(Tool(tools::AnimCommand, args), 0);
    Shot shot{};
    shot.Gr.gr_BackDropType = 1;
    TheShotState().CurrentShot = &shot;
    TheGraphics().CurrentView = StartingView();
    ViewHWInit(TheGraphics().CurrentView, 1);
    ASSERT_EQ(GetFrame(dosPath("a.anim").c_str()), 1);
    Fade(TheGraphics().CurrentView, TheGraphics().NewView, 2, 0);
    DisposeView(TheGraphics().CurrentView);
    TheGraphics().CurrentView = TheGraphics().NewView;
    StartAnimation(TheGraphics().CurrentView);
    tools::Picture before = tools::Scanout();

    EXPECT_EQ(GetFrame(dosPath("NOPE.IFF").c_str()), 0);
    EXPECT_EQ(TheGraphics().CurrentView->AnFrames, nullptr);
    EXPECT_EQ(TheGraphics().CurrentView->AnimType, 0);
    EXPECT_EQ(Animate(TheGraphics().CurrentView), 0);  // a later timer event finds no frames
    EXPECT_EQ(tools::Scanout().pixels, before.pixels);
    DisposeView(TheGraphics().CurrentView);
}

TEST_F(Backdrop, DoTextDrawsLineByLine) {
    Shot shot{};
    TheShotState().CurrentShot = &shot;
    ViewPtr v = AllocView();
    SelectViewMode(v, 320, 200, 8, 0);
    ViewHWInit(v, 1);
    shot.Tx.atx_XPos = 16;
    shot.Tx.atx_YPos = 20;
    shot.Tx.atx_Colour = 4;
    shot.Tx.atx_LineDelta = 10;
    shot.Text = static_cast<char *>(dmalloc(8));
    std::memcpy(shot.Text, "A\r\nB", 5);
    DoText(v);
    EXPECT_EQ(shot.Text, nullptr);
    auto drawn = [](char ch, int x, int y) {
        const std::uint8_t *g =
            TheGraphics().ChSetPos + static_cast<unsigned char>(ch) * TheGraphics().ChHeight;
        for (int r = 0; r < TheGraphics().ChHeight; ++r)
            for (int i = 0; i < 8; ++i) {
                bool on =
                    vpc::vga().planeByte(
                        (x + i) & 3, static_cast<std::uint32_t>(80 * (y + r) + (x + i) / 4)) == 4;
                if (on != ((g[r] & (0x80 >> i)) != 0)) return false;
            }
        return true;
    };
    EXPECT_TRUE(drawn('A', 16, 20));
    EXPECT_TRUE(drawn('B', 16, 20 + 2 * 9));
    DisposeView(v);
}

}  // namespace
