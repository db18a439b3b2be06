// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatchers, mode sets, text and rectangles on the VGA model.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_fixture.h"
#include "platform/vga/vga_bios.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"

namespace {

class Dispatch : public GfxTest {
  protected:
    ViewPtr View(int w, int h, int planes) {
        ViewPtr v = AllocView();
        EXPECT_EQ(SelectViewMode(v, w, h, planes, 0), 0);
        return v;
    }
    std::uint8_t Pixel256(int x, int y) {
        return vpc::vga().planeByte(x & 3, static_cast<std::uint32_t>(80 * y + x / 4));
    }
};

std::vector<int> charsDrawn;
int (*realChr)(int, int, int, int, int) = nullptr;
int CountingChr(int x, int y, int col, int buf, int ch) {
    charsDrawn.push_back(x);
    return realChr(x, y, col, buf, ch);
}

TEST_F(Dispatch, EmptySlotsReturnMinusOneAndTouchNothing) {
    ViewPtr wide = View(640, 200, 4);
    EXPECT_EQ(ViewHWFillRect(wide, 0, 0, 10, 10, 1, 0), -1);
    ViewPtr v0d = AllocView();
    v0d->ViewMode = 6;
    AnimFrame f{};
    EXPECT_EQ(ViewHWAnim(v0d, &f, 0), -1);
    EXPECT_EQ(ViewHWRead(v0d, 0), -1);
    v0d->ViewMode = 7;
    EXPECT_EQ(ViewHWInit(v0d, 1), -1);
    DisposeView(wide);
    DisposeView(v0d);
}

TEST_F(Dispatch, PlotStringStopsAtTheRightEdge) {
    realChr = TheGraphics().HWViews[0].action.chr;
    TheGraphics().HWViews[0].action.chr = CountingChr;
    ViewPtr v = View(320, 200, 8);
    ViewHWInit(v, 1);
    charsDrawn.clear();
    ViewHWPlotString(v, 312, 10, 5, "AB", 0);
    EXPECT_EQ(charsDrawn, std::vector<int>{312});
    charsDrawn.clear();
    ViewHWPlotString(v, 320, 10, 5, "AB", 0);
    EXPECT_TRUE(charsDrawn.empty());
    ViewHWPlotString(v, 0, 10, 5, "ABC", 0);
    EXPECT_EQ(charsDrawn, (std::vector<int>{0, 8, 16}));
    TheGraphics().HWViews[0].action.chr = realChr;
    DisposeView(v);
}

TEST_F(Dispatch, CharactersComeFromTheBiosFont) {
    ViewPtr v = View(320, 200, 8);
    ViewHWInit(v, 1);
    ASSERT_NE(TheGraphics().ChSetPos, nullptr);
    ASSERT_EQ(TheGraphics().ChHeight, 8);
    ViewHWPlotChar(v, 40, 20, 7, static_cast<char>(200), 0);
    const std::uint8_t *glyph = TheGraphics().ChSetPos + 200 * TheGraphics().ChHeight;
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Pixel256(40 + i, 20 + r) == 7, (glyph[r] & (0x80 >> i)) != 0)
                << r << "," << i;
    DisposeView(v);

    // In the 16-colour layouts a character starts at the byte boundary.
    ViewPtr w = View(640, 200, 4);
    ViewHWInit(w, 1);
    ViewHWPlotChar(w, 13, 0, 9, 'H', 0);
    const std::uint8_t *h = TheGraphics().ChSetPos + 'H' * TheGraphics().ChHeight;
    for (int r = 0; r < TheGraphics().ChHeight; ++r) {
        EXPECT_EQ(vpc::vga().planeByte(0, static_cast<std::uint32_t>(80 * r + 1)), h[r]);
        EXPECT_EQ(vpc::vga().planeByte(1, static_cast<std::uint32_t>(80 * r + 1)), 0);
        EXPECT_EQ(vpc::vga().planeByte(3, static_cast<std::uint32_t>(80 * r + 1)), h[r]);
    }
    DisposeView(w);
}

TEST_F(Dispatch, FillRectDoublesHeightIn400Lines) {
    ViewPtr v = View(320, 400, 8);
    ViewHWInit(v, 1);
    ViewHWFillRect(v, 10, 5, 3, 2, 42, 0);
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 15; ++x)
            EXPECT_EQ(Pixel256(x, y) == 42, x >= 10 && x < 13 && y >= 10 && y < 14)
                << x << "," << y;
    DisposeView(v);
}

TEST_F(Dispatch, ModeChangesBetween200And400Lines) {
    ViewPtr a = View(320, 200, 8), b = View(320, 400, 8);
    ViewHWInit(a, 1);
    vpc::vga().setPlaneByte(0, 0, 0x55);
    // Entry 0 again while mode 0x13 is set: no mode set, memory kept, still unchained.
    ViewHWInit(a, 0);
    EXPECT_EQ(vpc::vga().planeByte(0, 0), 0x55);
    EXPECT_EQ(vpc::vga().seqReg(4), 0x06);
    ViewHWInit(b, 0);
    EXPECT_EQ(vpc::vga().crtcReg(9), 0x40);
    EXPECT_EQ(vpc::vga().planeByte(0, 0), 0x55);
    EXPECT_EQ(tools::Scanout().height, 400);
    // Back to 200 lines without a BIOS mode set: line doubling is restored.
    ViewHWInit(a, 0);
    EXPECT_EQ(vpc::vga().crtcReg(9) & 0x1F, 0x01);
    tools::Picture p = tools::Scanout();
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    DisposeView(a);
    DisposeView(b);
}

TEST_F(Dispatch, PointerShownTwiceIsDrawnOnceAndAHiddenOneOnlyMoves) {
    ViewPtr v = View(320, 200, 8);
    ViewHWInit(v, 1);
    UpdatePointer(v, 50, 50);
    EXPECT_EQ(v->PtrX, 50);
    EXPECT_EQ(Pixel256(50, 50), 0);  // the screen was cleared: nothing drawn yet
    vpc::vga().setPlaneByte(50 & 3, 80 * 50 + 50 / 4, 9);
    ShowPointer(v);
    EXPECT_EQ(Pixel256(51, 51), 11);  // highlight colour 11 (image byte 0x0C)
    ShowPointer(v);
    HidePointer(v);
    EXPECT_EQ(Pixel256(50, 50), 9);  // saved once, so the restore is the picture
    EXPECT_EQ(Pixel256(51, 51), 0);
    DisposeView(v);
}

class VgaCheck : public ::testing::Test {};

TEST_F(VgaCheck, OnlyAVgaPasses) {
    for (std::uint8_t code : {std::uint8_t{7}, std::uint8_t{8}, std::uint8_t{2}, std::uint8_t{4}}) {
        vpc::HeadlessHost host;
        vpc::MachineProfile p;
        p.displayCombination = code;
        vpc::Machine m(host, p);
        vpc::setCurrentMachine(&m);
        EXPECT_EQ(CheckVGA(), code == 7 || code == 8 ? 0 : -1) << int(code);
        vpc::setCurrentMachine(nullptr);
    }
}

}  // namespace
