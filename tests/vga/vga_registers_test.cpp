// SPDX-License-Identifier: GPL-3.0-or-later
// Register files through their ports, and the text screen's colours.
#include "vga_fixture.h"

namespace {

using Registers = VgaTest;

TEST_F(Registers, IndexDataPairsReadBack) {
    seq(0x02, 0x0A);
    gfx(0x08, 0x3C);
    crtc(0x13, 0x55);
    vpc::outp(0x3C4, 0x02);
    EXPECT_EQ(vpc::inp(0x3C5), 0x0A);
    vpc::outp(0x3CE, 0x08);
    EXPECT_EQ(vpc::inp(0x3CF), 0x3C);
    vpc::outp(0x3D4, 0x13);
    EXPECT_EQ(vpc::inp(0x3D5), 0x55);
    EXPECT_EQ(vpc::inp(0x3CC), 0x67);  // mode 3's miscellaneous output
}

TEST_F(Registers, CrtcProtectBitGuardsTheTimingRegisters) {
    crtc(0x11, 0x8E);  // protect on
    crtc(0x01, 0x10);
    crtc(0x13, 0x10);  // not protected
    EXPECT_EQ(vga().crtcReg(0x01), 0x4F);
    EXPECT_EQ(vga().crtcReg(0x13), 0x10);
    crtc(0x11, 0x0E);
    crtc(0x01, 0x10);
    EXPECT_EQ(vga().crtcReg(0x01), 0x10);
}

TEST_F(Registers, AttributeFlipFlopIsResetByInputStatus) {
    vpc::inp(0x3DA);
    vpc::outp(0x3C0, 0x25);  // index 5, display on
    vpc::outp(0x3C0, 0x2A);  // data
    EXPECT_EQ(vga().attrReg(5), 0x2A);
    vpc::outp(0x3C0, 0x26);  // an index again
    EXPECT_EQ(vpc::inp(0x3C1), vga().attrReg(6));
    vpc::inp(0x3DA);  // back to index whatever came before
    vpc::outp(0x3C0, 0x27);
    vpc::outp(0x3C0, 0x01);
    EXPECT_EQ(vga().attrReg(7), 0x01);
}

TEST_F(Registers, MonochromeAddressingMovesTheCrtc) {
    vpc::outp(0x3C2, 0x66);  // bit 0 clear: CRTC at 0x3B4
    vpc::outpw(0x3B4, 0x2213);
    EXPECT_EQ(vga().crtcReg(0x13), 0x22);
    vpc::outpw(0x3D4, 0x3313);
    EXPECT_EQ(vga().crtcReg(0x13), 0x22);
    EXPECT_EQ(vpc::inp(0x3DA), 0xFF);
}

TEST_F(Registers, TextCellsHaveTheirColoursAndNinthDot) {
    vpc::conWrite("A\xC4\xB3");
    // Yellow on blue for the first cell; the others keep light grey on black.
    vga().setPlaneByte(1, 0, 0x1E);
    const vpc::FrameView f = vga().scanout();
    auto px = [&](int x, int y) { return f.pixels[static_cast<std::size_t>(y) * 720 + x]; };
    const std::uint32_t blue = 0x0000AA, yellow = 0xFFFF55, grey = 0xAAAAAA, black = 0;
    EXPECT_EQ(px(0, 0), blue);  // top row of 'A' is blank: background
    EXPECT_EQ(px(8, 0), blue);  // the ninth dot of a letter is background
    int ink = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) ink += px(x, y) == yellow;
    EXPECT_GT(ink, 10);
    // 0xC4 (a horizontal line) carries on into the ninth dot; 0xB3 does not.
    int lineRow = -1;
    for (int y = 0; y < 16; ++y)
        if (px(9 + 7, y) == grey) lineRow = y;
    ASSERT_GE(lineRow, 0);
    EXPECT_EQ(px(9 + 8, lineRow), grey);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(px(18 + 8, y), black);
}

}  // namespace
