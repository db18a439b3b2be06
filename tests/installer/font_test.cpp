// SPDX-License-Identifier: GPL-3.0-or-later
// The installer font: glyphs drawn as text pack into cells whose width the
// installer's own scan finds, and the demo disc's font fits every centred
// text of the installer on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/screen.h"
#include "tools/installer/installer_tool.h"

namespace installer_test {
namespace {

std::vector<std::uint16_t> widthsOf(std::vector<std::uint8_t> &font, const std::string &chars) {
    inst::FontImage = font.data();
    inst::BuildFontTables();
    std::vector<std::uint16_t> w;
    for (char c : chars) w.push_back(inst::GlyphWidth[static_cast<unsigned char>(c)]);
    inst::FontImage = nullptr;
    return w;
}

TEST(InstallerFont, TextGlyphsPackToTheirInk) {
    std::vector<std::uint8_t> font;
    std::string error;
    // A gap inside '"' is dropped (the width scan stops at the first empty
    // column); a glyph of one column has width 2, one never drawn too.
    ASSERT_TRUE(
        qvxtool::parseTextFont("// test\nchar A\n.#.\n#.#\n###\n\nchar \"\r\n#.#\n#.#\n"
                               "char i\n..#..\n..#..\n",
                               "t.txt", font, error))
        << error;
    EXPECT_EQ(widthsOf(font, "A\"iZ"), (std::vector<std::uint16_t>{4, 3, 2, 2}));
    EXPECT_EQ(font[(65 / 32) * 2240 + (65 % 32) * 10 + 1], 1);    // A's top row: .#.
    EXPECT_EQ(font[(65 / 32) * 2240 + (65 % 32) * 10 + 320], 1);  // second row: #.#

    const struct {
        const char *text, *error;
    } bad[] = {
        {"#.#\n", "f.txt:1: a glyph row before the first 'char' line"},
        {"char AB\n", "f.txt:1: expected 'char' and one printable character"},
        {"char A\n#x#\n", "f.txt:2: a glyph row is '#' and '.', at most nine of them"},
        {"char A\n##########\n", "f.txt:2: a glyph row is '#' and '.', at most nine of them"},
        {"char A\n##\n###\n", "f.txt:3: the rows of a glyph differ in width"},
        {"char A\n#\n#\n#\n#\n#\n#\n#\n#\n", "f.txt:9: a glyph has at most seven rows"},
    };
    for (const auto &b : bad) {
        EXPECT_FALSE(qvxtool::parseTextFont(b.text, "f.txt", font, error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

TEST(InstallerFont, DemoFontFitsEveryCentredText) {
    std::ifstream in(std::filesystem::path(QVX_BINARY_DIR) / "demo/installer/disc/INSTFONT.RAW",
                     std::ios::binary);
    std::vector<std::uint8_t> font((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(font.size(), inst::kFontBytes);
    inst::FontImage = font.data();
    inst::BuildFontTables();
    std::vector<std::string> texts = {
        "DISK ERROR!  Press any key for Main Menu.", "Please specify drive letter, e.g. 'C:\\'",
        "ESC if no Joystick/GamePad connected", "If your Sound Card supports General MIDI"};
    for (int n = 0; n < 8; ++n) texts.push_back(inst::PromptText(n));
    for (const std::string &t : texts) EXPECT_LT(inst::TextWidth(t.c_str()), 320) << t;
    // Descenders are drawn: the seventh row of 'g' has ink.
    const int g = 'g';
    bool ink = false;
    for (int col = 0; col < 10; ++col)
        ink = ink || font[(g / 32) * 2240 + (g % 32) * 10 + 6 * 320 + col];
    EXPECT_TRUE(ink);
    inst::FontImage = nullptr;
}

}  // namespace
}  // namespace installer_test
