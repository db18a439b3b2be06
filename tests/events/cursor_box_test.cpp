// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor box on the VGA model in each picture mode: where the frame and
// the brackets land on the screen, in both pages, and what erasing leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/shot/hotspots.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"

namespace {

constexpr int kBackground = 5;  // 0101: two planes set, so a lost neighbour shows
constexpr int kDraw = 12;       // 1100
constexpr int kErase = 9;       // 1001

// How a picture mode lays out its pages, and where the pointer space's pixel
// (0, 0) block is scaled to (sx x sy screen pixels a pixel).
struct Layout {
    int mode;
    bool chunky;  // 256 colours: plane x mod 4; else one bit a pixel in each plane
    int sx, sy;
    unsigned page;  // bytes of one page
    const char *name;
};
void PrintTo(const Layout &l, std::ostream *os) {
    *os << l.name;
}

const Layout kLayouts[] = {
    {0, true, 1, 1, 0x4000, "320x200x256"}, {1, true, 1, 2, 0x8000, "320x400x256"},
    {2, false, 2, 1, 0x4000, "640x200x16"}, {3, false, 2, 2, 0x8000, "640x400x16"},
    {4, true, 1, 1, 0x4000, "HAM 320x200"}, {5, true, 1, 2, 0x8000, "HAM 320x400"},
};

class CursorBoxOnScreen : public ::testing::TestWithParam<Layout> {
  protected:
    void SetUp() override {
        vpc::setCurrentMachine(&machine_);
        InitViews();
        EnabStickyPal();
        std::memset(&view_, 0, sizeof view_);
        view_.ViewMode = static_cast<std::int16_t>(GetParam().mode);
        ASSERT_EQ(ViewHWInit(&view_, 1), 0);
        std::memset(&shot_, 0, sizeof shot_);
        shot_.In.ic_BoxWidth = 3;
        shot_.In.ic_CursorCol = kErase;
        shot_.In.ic_CursorAlt = kDraw;
        TheShotState().CurrentShot = &shot_;
        paint(kBackground);
    }
    void TearDown() override {
        TheShotState().CurrentShot = nullptr;
        vpc::setCurrentMachine(nullptr);
    }

    EventList *hotSpot(int lx, int ly, int rx, int ry) {
        std::memset(&ev_, 0, sizeof ev_);
        ev_.Ev.ev_MinX = static_cast<std::int16_t>(lx);
        ev_.Ev.ev_MinY = static_cast<std::int16_t>(ly);
        ev_.Ev.ev_MaxX = static_cast<std::int16_t>(rx);
        ev_.Ev.ev_MaxY = static_cast<std::int16_t>(ry);
        return &ev_;
    }

    // Fills the whole video window with one colour, straight into the planes.
    void paint(int colour) {
        vpc::Vga &vga = vpc::vga();
        for (int p = 0; p < 4; ++p) {
            std::uint8_t v = GetParam().chunky ? static_cast<std::uint8_t>(colour)
                                               : (colour >> p & 1 ? 0xFF : 0x00);
            for (std::uint32_t a = 0; a < vpc::kVgaWindowBytes; ++a) vga.setPlaneByte(p, a, v);
        }
    }

    // The colour of screen pixel (x, y) of a page, read from the planes.
    int pixel(int page, int x, int y) {
        const Layout &l = GetParam();
        vpc::Vga &vga = vpc::vga();
        std::uint32_t row = page * l.page + 80u * y;
        if (l.chunky) return vga.planeByte(x & 3, row + x / 4);
        int c = 0;
        for (int p = 0; p < 4; ++p) c |= (vga.planeByte(p, row + x / 8) >> (7 - x % 8) & 1) << p;
        return c;
    }

    // Every screen pixel of the block that pointer-space pixel (px, py) covers, in both pages.
    void expectBlock(int px, int py, int colour, const char *what) {
        const Layout &l = GetParam();
        for (int page = 0; page < 2; ++page)
            for (int y = py * l.sy; y < (py + 1) * l.sy; ++y)
                for (int x = px * l.sx; x < (px + 1) * l.sx; ++x)
                    EXPECT_EQ(pixel(page, x, y), colour)
                        << l.name << " " << what << ": (" << px << "," << py << ") at screen (" << x
                        << "," << y << ") page " << page;
    }

    std::vector<std::uint8_t> window() {
        std::vector<std::uint8_t> all;
        for (int p = 0; p < 4; ++p)
            for (std::uint32_t a = 0; a < vpc::kVgaWindowBytes; ++a)
                all.push_back(vpc::vga().planeByte(p, a));
        return all;
    }

    vpc::HeadlessHost host_;
    vpc::Machine machine_{host_};
    ViewRec view_;
    Shot shot_;
    EventList ev_;
};

// Points of the hot spot (40,60)-(79,99) with a box width of 3: the bars are
// 4 pixels thick, a bracket arm reaches a quarter of the side (9) further.
struct Probe {
    int x, y;
    bool frame, brackets;
    const char *what;
};
const Probe kProbes[] = {
    {40, 60, true, true, "top-left corner"},
    {79, 60, true, true, "top-right corner"},
    {40, 99, true, true, "bottom-left corner"},
    {79, 99, true, true, "bottom-right corner"},
    {60, 60, true, false, "middle of the top side"},
    {60, 99, true, false, "middle of the bottom side"},
    {40, 80, true, false, "middle of the left side"},
    {79, 80, true, false, "middle of the right side"},
    {60, 63, true, false, "inner row of the top bar"},
    {43, 80, true, false, "inner column of the left bar"},
    {49, 60, true, true, "end of the top-left arm"},
    {50, 61, true, false, "past the top-left arm"},
    {40, 69, true, true, "end of the left-top arm"},
    {40, 70, true, false, "past the left-top arm"},
    {76, 90, true, true, "inside the bottom-right bracket"},
    {60, 64, false, false, "below the top bar"},
    {44, 80, false, false, "right of the left bar"},
    {44, 64, false, false, "inside the box"},
    {39, 60, false, false, "left of the box"},
    {80, 99, false, false, "right of the box"},
    {40, 59, false, false, "above the box"},
    {79, 100, false, false, "below the box"},
};

TEST_P(CursorBoxOnScreen, FrameAndBracketsCoverTheHotSpotAndEraseInTheirColour) {
    for (int style : {6, 7}) {
        paint(kBackground);
        shot_.In.ic_InputType = static_cast<std::int8_t>(style);
        EventList *ev = hotSpot(40, 60, 79, 99);
        DrawCursor(&view_, ev, 1);
        for (const Probe &p : kProbes)
            expectBlock(p.x, p.y, (style == 6 ? p.frame : p.brackets) ? kDraw : kBackground,
                        p.what);
        // Erasing paints the same bars in the erase colour; nothing else changes.
        DrawCursor(&view_, ev, 0);
        for (const Probe &p : kProbes)
            expectBlock(p.x, p.y, (style == 6 ? p.frame : p.brackets) ? kErase : kBackground,
                        p.what);
    }
}

TEST_P(CursorBoxOnScreen, CursorModesWithoutABoxLeaveTheScreenAlone) {
    std::vector<std::uint8_t> before = window();
    for (int style : {2, 3}) {
        shot_.In.ic_InputType = static_cast<std::int8_t>(style);
        DrawCursor(&view_, hotSpot(40, 60, 79, 99), 1);
        DrawCursor(&view_, hotSpot(40, 60, 79, 99), 0);
    }
    EXPECT_TRUE(window() == before) << GetParam().name;
}

TEST_P(CursorBoxOnScreen, BoxStopsAtTheEdgeOfTheScreen) {
    shot_.In.ic_InputType = 6;
    // Wholly below the screen (picture rows of a tall mode): nothing is written anywhere.
    std::vector<std::uint8_t> before = window();
    DrawCursor(&view_, hotSpot(40, 260, 139, 299), 1);
    EXPECT_TRUE(window() == before) << GetParam().name;

    // Across the bottom-right corner: the part on the screen is drawn, nothing wraps
    // round to the next row or into the other page.
    DrawCursor(&view_, hotSpot(300, 180, 339, 219), 1);
    expectBlock(300, 180, kDraw, "top-left corner");
    expectBlock(319, 183, kDraw, "top bar at the right edge");
    expectBlock(300, 199, kDraw, "left bar at the bottom edge");
    expectBlock(0, 181, kBackground, "start of the next row");
    expectBlock(0, 0, kBackground, "top of the page");
    expectBlock(310, 190, kBackground, "inside the box");
}

TEST_P(CursorBoxOnScreen, MovingTheBoxErasesTheOldPlace) {
    EventList a{}, b{};
    a.Ev.ev_MinX = 20, a.Ev.ev_MinY = 30, a.Ev.ev_MaxX = 59, a.Ev.ev_MaxY = 49;
    b.Ev.ev_MinX = 200, b.Ev.ev_MinY = 30, b.Ev.ev_MaxX = 239, b.Ev.ev_MaxY = 49;
    a.JoyCompass[kDirRight] = &b;
    shot_.In.ic_InputType = 7;
    shot_.CurrEvent = &a;
    TheGraphics().CurrentView = &view_;
    DrawCursor(&view_, &a, 1);
    DoCursorMovement(kDirRight);
    EXPECT_EQ(shot_.CurrEvent, &b);
    expectBlock(20, 30, kErase, "old box");
    expectBlock(200, 30, kDraw, "new box");
    expectBlock(239, 49, kDraw, "new box's far corner");
    TheGraphics().CurrentView = nullptr;
}

INSTANTIATE_TEST_SUITE_P(PictureModes, CursorBoxOnScreen, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout> &i) {
                             return "Mode" + std::to_string(i.param.mode);
                         });

}  // namespace
