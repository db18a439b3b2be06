// SPDX-License-Identifier: GPL-3.0-or-later
// Text mode, the teletype, the BIOS fonts and data, PNG files.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host/headless/frame_capture.h"
#include "platform/host/png.h"
#include "platform/vga/psf_font.h"
#include "platform/vga/reelmagic.h"
#include "platform/vga/vga_font.h"
#include "vga_fixture.h"

namespace {

using TextMode = VgaTest;

// The rows of a glyph as drawn on the 720 x 400 screen at cell (col, row).
std::vector<std::uint8_t> glyphOnScreen(const vpc::FrameView &f, int col, int row,
                                        std::uint32_t fg) {
    std::vector<std::uint8_t> rows;
    for (int line = 0; line < 16; ++line) {
        std::uint8_t bits = 0;
        for (int i = 0; i < 8; ++i)
            if (f.pixels[static_cast<std::size_t>(row * 16 + line) * 720 + col * 9 + i] == fg)
                bits |= 0x80 >> i;
        rows.push_back(bits);
    }
    return rows;
}

TEST_F(TextMode, TeletypeRendersTheBanner) {
    vpc::conWrite("\x10 QVX player\r\nline two\bO\nx");  // a bare LF also returns the carriage
    EXPECT_EQ(vga().textChar(0, 0), 0x10);
    EXPECT_EQ(vga().textChar(2, 0), 'Q');
    EXPECT_EQ(vga().textChar(7, 1), 'O');  // the backspace stepped back over 'o'
    EXPECT_EQ(vga().textChar(0, 2), 'x');
    EXPECT_EQ(vga().cursorRow(), 2);
    EXPECT_EQ(vga().cursorColumn(), 1);
    const vpc::FrameView f = vga().scanout();
    ASSERT_EQ(f.width, 720);
    ASSERT_EQ(f.height, 400);
    const std::uint32_t grey = 0xAAAAAA;
    // 0x10 is the right-pointing triangle: its rows widen then narrow, none blank in the middle.
    const std::vector<std::uint8_t> arrow = glyphOnScreen(f, 0, 0, grey);
    const std::uint8_t *font = vpc::textFont(16);
    EXPECT_EQ(arrow, std::vector<std::uint8_t>(font + 0x10 * 16, font + 0x11 * 16));
    EXPECT_EQ(arrow[2], 0x80);  // a solid triangle, widest in the middle
    EXPECT_EQ(arrow[7], 0xFE);
    EXPECT_EQ(arrow[12], 0x80);
    EXPECT_EQ(glyphOnScreen(f, 2, 0, grey),
              std::vector<std::uint8_t>(font + 'Q' * 16, font + 'R' * 16));
}

TEST_F(TextMode, TeletypeScrollsAtTheBottomAndWrapsLongLines) {
    for (int i = 0; i < 30; ++i) vpc::conPrintf("row %d\r\n", i);
    EXPECT_EQ(vga().textChar(4, 23), '2');
    EXPECT_EQ(vga().textChar(5, 23), '9');
    EXPECT_EQ(vga().textChar(0, 24), ' ');
    EXPECT_EQ(vga().textAttr(0, 24), 0x07);
    vpc::conWrite(std::string(85, 'z'));
    EXPECT_EQ(vga().cursorColumn(), 5);
    EXPECT_EQ(vga().textChar(4, 24), 'z');
}

TEST_F(TextMode, GraphicsModesKeepTheirPicture) {
    vpc::biosSetVideoMode(0x13);
    const std::uint64_t g = vga().generation();
    vpc::conWrite("hidden");
    EXPECT_EQ(vga().generation(), g);
}

TEST_F(TextMode, Cp437FontsCoverEveryCharacter) {
    // Every character but the blanks (0x00, 0x20, 0xFF) has ink at every height.
    for (int height : {8, 14, 16}) {
        const std::uint8_t *f = vpc::textFont(height);
        for (int ch = 1; ch < 255; ++ch) {
            if (ch == 0x20) continue;
            bool ink = false;
            for (int r = 0; r < height; ++r) ink |= f[ch * height + r] != 0;
            EXPECT_TRUE(ink) << "character " << ch << " at " << height << " rows";
        }
        for (int r = 0; r < height; ++r) EXPECT_EQ(f[' ' * height + r], 0);
    }
}

TEST_F(TextMode, PsfReaderRejectsDamagedFonts) {
    std::string error;
    vpc::PsfFont f;
    const std::vector<std::uint8_t> shortGlyphs = {0x36, 0x04, 0x00, 0x08, 1, 2, 3};
    EXPECT_FALSE(vpc::parsePsf(shortGlyphs, f, error));
    const std::vector<std::uint8_t> notFont = {'G', 'I', 'F', '8'};
    EXPECT_FALSE(vpc::parsePsf(notFont, f, error));
    // A PSF2 font of one 8 x 2 glyph mapped to 'A'.
    std::vector<std::uint8_t> psf2 = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32,   0,    0,   0,
                                      1,    0,    0,    0,    1, 0, 0, 0, 2,    0,    0,   0,
                                      2,    0,    0,    0,    8, 0, 0, 0, 0x81, 0x42, 'A', 0xFF};
    ASSERT_TRUE(vpc::parsePsf(psf2, f, error)) << error;
    ASSERT_EQ(f.unicode.size(), 1u);
    EXPECT_EQ(f.unicode[0], std::vector<char32_t>{U'A'});
    EXPECT_EQ(f.glyphs, (std::vector<std::uint8_t>{0x81, 0x42}));
}

TEST_F(TextMode, ModeSetsPointTheFontVectorAndCharacterHeight) {
    struct Case {
        std::uint8_t mode;
        int height;
    };
    for (const Case c : {Case{0x03, 16}, Case{0x13, 8}, Case{0x0E, 8}, Case{0x11, 8}}) {
        vpc::biosSetVideoMode(c.mode);
        const std::uint8_t *v = vpc::realPtr(0, 0x10C);
        const std::uint16_t off = static_cast<std::uint16_t>(v[0] | v[1] << 8);
        const std::uint16_t seg = static_cast<std::uint16_t>(v[2] | v[3] << 8);
        const std::uint8_t *h = vpc::realPtr(0x40, 0x85);
        EXPECT_EQ(h[0] | h[1] << 8, c.height) << int(c.mode);
        // Character 200 is at 200 * height in the table the vector points at.
        EXPECT_EQ(0,
                  std::memcmp(vpc::realPtr(seg, static_cast<std::uint16_t>(off + 200 * c.height)),
                              vpc::textFont(c.height) + 200 * c.height, c.height));
    }
}

TEST_F(TextMode, Int10ServicesByRegister) {
    vpc::VideoRegs r;
    r.ax = 0x1A00;
    vpc::int10(r);
    EXPECT_EQ(r.ax & 0xFF, 0x1A);
    EXPECT_EQ(r.bx & 0xFF, 0x08);
    r = {};
    r.ax = 0x0013;
    vpc::int10(r);
    r.ax = 0x0F00;
    vpc::int10(r);
    EXPECT_EQ(r.ax, 0x2813);
    // A block of DAC registers from conventional memory.
    std::uint8_t *pal = vpc::realPtr(0x2000, 0);
    for (int i = 0; i < 6; ++i) pal[i] = static_cast<std::uint8_t>(10 + i);
    r = {};
    r.ax = 0x1012;
    r.bx = 4;
    r.cx = 2;
    r.es = 0x2000;
    vpc::int10(r);
    EXPECT_EQ(vga().dacEntry(5), (std::array<std::uint8_t, 3>{13, 14, 15}));
    r = {};
    r.ax = 0x1201;
    r.bx = 0x31;
    vpc::int10(r);
    EXPECT_EQ(r.ax & 0xFF, 0x12);
    r = {};
    r.ax = 0x0003;
    vpc::int10(r);
    EXPECT_EQ(vga().dacEntry(5), (std::array<std::uint8_t, 3>{13, 14, 15}))
        << "palette loading is off";
    for (char c : std::string("ok\r\n!")) {
        r.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c));
        vpc::int10(r);
    }
    r.ax = 0x0300;
    vpc::int10(r);
    EXPECT_EQ(r.dx, 0x0101);  // row 1, column 1
    EXPECT_EQ(vga().textChar(1, 0), 'k');
}

TEST_F(TextMode, PngRoundTripAndFrameHash) {
    vpc::conWrite("png");
    const vpc::FrameView f = vga().scanout();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qvx_vga_roundtrip-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(vpc::writePng(path, f));
    int w = 0, h = 0;
    std::vector<std::uint32_t> back;
    ASSERT_TRUE(vpc::readPng(path, w, h, back));
    EXPECT_EQ(w, f.width);
    EXPECT_EQ(h, f.height);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), f.pixels.begin()));
    std::filesystem::remove(path);
    EXPECT_FALSE(vpc::writePng("/nonexistent-dir/x.png", f));
    // FNV-1a 64 of the bytes 12 34 56.
    const std::uint32_t pixel = 0x123456;
    EXPECT_EQ(vpc::frameHash(vpc::FrameView{1, 1, std::span(&pixel, 1)}), 0x7486B218C3C86EDFull);
}

TEST(ReelMagic, AnswersAsTheProfileSays) {
    struct Case {
        bool card, fix;
        std::uint16_t presence, palFix;
    };
    for (const Case c : {Case{false, false, 0x9800, 0x9800}, Case{true, false, 0x524D, 0},
                         Case{true, true, 0x524D, 1}}) {
        vpc::MachineProfile p;
        p.mpegCard = c.card;
        p.mpegPaletteFix = c.fix;
        vpc::HeadlessHost host;
        vpc::Machine m(host, p);
        vpc::setCurrentMachine(&m);
        EXPECT_EQ(vpc::reelMagicPresent(), c.card);
        EXPECT_EQ(vpc::reelMagicMultiplex(0x9800, 0x0000), c.presence);
        EXPECT_EQ(vpc::reelMagicMultiplex(0x9800, 0x001E), c.palFix);
        EXPECT_EQ(vpc::reelMagicMultiplex(0x9804, 0x0000), 0x9804);
        EXPECT_EQ(vpc::reelMagicPaletteNotifications(), c.card ? 1 : 0);
        vpc::setCurrentMachine(nullptr);
    }
}

}  // namespace
