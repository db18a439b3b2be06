// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse pointer over pictures and animations in every pointer mode, and
// at the end of the shot while the next picture loads: each frame handed to
// the host shows the pointer, and nothing else on it differs from the picture
// (the screen bytes saved under the pointer never show).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "player/events/events.h"
#include "player/events/private/events_state.h"
#include "player/graphics/display.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"

namespace {

struct Case {
    const char *name;
    int width, height, frames;  // frames 1: a still picture
};

class PointerOnScreen : public PlayerViewTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PointerOnScreen, EveryFrameShowsThePointerAndOnlyThePicture) {
    const Case &c = GetParam();
    const int sx = c.width / 320, sy = c.height / 200;  // the pointer's space to the screen's
    std::vector<tools::RgbImage> frames;
    std::vector<std::string> args = {"encode"};
    for (int k = 0; k < c.frames; ++k) {
        // A block moving on the left over stripes that run down to the last
        // line; the right half, where the pointer is, stays the same.
        frames.push_back(Image(c.width, c.height, [&](int x, int y) -> std::uint32_t {
            static const std::uint32_t pal[] = {0x102030, 0x405060, 0x708090, 0xF0F000, 0x00F0F0};
            int colour = (x / 16 + y / 3) % 3;
            if (x >= 20 * k * sx + 10 && x < (20 * k + 60) * sx && y >= 40 * sy && y < 120 * sy)
                colour = 3 + k % 2;
            return pal[colour];
        }));
        std::string name = "f" + std::to_string(k) + ".png";
        SavePng(name, frames.back());
        args.push_back(path(name));
    }
    const bool still = c.frames == 1;
    args.push_back(path(still ? "p.lbm" : "a.anim"));
    args.insert(args.end(), {"--planes", "4"});
    if (!still) args.insert(args.end(), {"--fps", "12"});
    ASSERT_EQ(Tool(still ? tools::IlbmCommand : tools::AnimCommand, args), 0);

    Shot shot{};
    shot.Gr.gr_BackDropType = still ? 0 : 1;
    shot.In.ic_InputType = 1;
    TheShotState().CurrentShot = &shot;
    TheEvents().MouseX = 240;
    TheEvents().MouseY = 60;
    TheGraphics().CurrentView = StartingView();
    ViewHWInit(TheGraphics().CurrentView, 1);
    ASSERT_EQ(GetFrame(dosPath(still ? "p.lbm" : "a.anim").c_str()), 1);
    Fade(TheGraphics().CurrentView, TheGraphics().NewView, 2, 0);
    DisposeView(TheGraphics().CurrentView);
    TheGraphics().CurrentView = TheGraphics().NewView;
    if (!still) StartAnimation(TheGraphics().CurrentView);
    auto wait = [&](int ticks) {
        const std::int64_t until = machine.ticks() + ticks;
        while (machine.ticks() < until) machine.idle();
    };
    wait(3);  // the picture and its colours are up

    std::vector<std::vector<std::uint32_t>> shown;
    vpc::vga().addFrameListener([&](const vpc::FrameView &f) {
        if (f.width == c.width && f.height == c.height)
            shown.emplace_back(f.pixels.begin(), f.pixels.end());
    });
    ShowPointer(TheGraphics().CurrentView);
    const int steps = still ? 4 : 2 * c.frames;
    for (int step = 0; step < steps; ++step) {
        if (still)
            UpdatePointer(TheGraphics().CurrentView, 240 + 8 * (step + 1), 60 + 30 * (step + 1));
        else
            Animate(TheGraphics().CurrentView);
        wait(5);
    }
    // The end of the shot: the next shot's picture loads while this one,
    // copied to the last page, stays on the screen.
    ASSERT_EQ(GetFrame(dosPath(still ? "p.lbm" : "a.anim").c_str()), 1);
    wait(3);
    ASSERT_GE(shown.size(), static_cast<std::size_t>(steps)) << "frames handed to the host";

    int n = 0;
    for (const auto &px : shown) {
        // Outside the box on the right where the pointer moves, the frame is one
        // of the pictures exactly; inside it, the pointer shows.
        ++n;
        bool matched = false;
        int pointerPixels = 0;
        for (const tools::RgbImage &want : frames) {
            bool same = true;
            int differ = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const bool samePx =
                        px[static_cast<std::size_t>(y) * c.width + x] == Shown(want.at(x, y));
                    const bool inBox = x >= 200 * sx && y >= 50 * sy;
                    if (!inBox && !samePx) same = false;
                    if (inBox && !samePx) ++differ;
                }
            if (same) {
                matched = true;
                pointerPixels = differ;
            }
        }
        EXPECT_TRUE(matched) << "frame " << n << " differs from the picture outside the pointer";
        EXPECT_GT(pointerPixels, 20) << "frame " << n << " lacks the pointer";
    }
    DisposeView(TheGraphics().NewView);
    DisposeView(TheGraphics().CurrentView);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PointerOnScreen,
    ::testing::Values(Case{"still_320x200", 320, 200, 1}, Case{"still_320x400", 320, 400, 1},
                      Case{"still_640x200", 640, 200, 1}, Case{"still_640x400", 640, 400, 1},
                      Case{"anim_320x200", 320, 200, 4}, Case{"anim_320x400", 320, 400, 4},
                      Case{"anim_640x200", 640, 200, 4}, Case{"anim_640x400", 640, 400, 4}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
