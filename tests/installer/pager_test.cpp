// SPDX-License-Identifier: GPL-3.0-or-later
// README page layout: line ends, wrapping and page breaks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/readme.h"
#include "installer/screen.h"

namespace installer_test {
namespace {

// A font whose glyphs are all ink: every character 11 pixels wide, space 8.
class Pager : public ::testing::Test {
  protected:
    void SetUp() override {
        font_.assign(inst::kFontBytes, 1);
        back_.assign(inst::kImageBytes, 0);
        inst::FontImage = font_.data();
        inst::BackBuffer = back_.data();
        inst::BuildFontTables();
    }
    long layout(const std::string &text, std::uint32_t at = 0) {
        std::memset(back_.data(), 0, back_.size());
        text_.assign(text.begin(), text.end());
        text_.push_back(inst::kTextEnd);
        return inst::LayoutPage(text_.data(), static_cast<std::uint32_t>(text_.size()), at, true);
    }
    // Whether anything was drawn in the row band of text line `line` (0 = y 59).
    bool inkOnLine(int line) const {
        for (int y = 59 + 10 * line; y < 66 + 10 * line; ++y)
            for (int x = 0; x < inst::kScreenW; ++x)
                if (back_[y * inst::kScreenW + x]) return true;
        return false;
    }
    std::vector<std::uint8_t> font_, back_, text_;
};

TEST_F(Pager, LineEnds) {
    EXPECT_EQ(layout("A\r\nB"), -1);  // one line end: the same line
    EXPECT_TRUE(inkOnLine(0));
    EXPECT_FALSE(inkOnLine(1));
    layout("A\r\n\r\nB");  // two: the next line
    EXPECT_TRUE(inkOnLine(1));
    EXPECT_FALSE(inkOnLine(2));
    layout("A\r\n\r\n\r\nB");  // three: an empty line between
    EXPECT_FALSE(inkOnLine(1));
    EXPECT_TRUE(inkOnLine(2));
}

TEST_F(Pager, WrapsAtTheRightMarginAndSkipsTooWideWords) {
    // 25 glyphs of 11 pixels: 275 wide, so two of them do not share a line.
    const std::string word(25, 'W');
    layout(word + " " + word);
    EXPECT_TRUE(inkOnLine(0));
    EXPECT_TRUE(inkOnLine(1));
    layout(std::string(27, 'W'));  // 297 pixels: wider than 292, not drawn
    EXPECT_FALSE(inkOnLine(0));
}

TEST_F(Pager, ThirteenLinesAPage) {
    std::string text;
    for (int i = 0; i < 15; ++i) text += "L\r\n\r\n";
    const long next = layout(text);
    EXPECT_TRUE(inkOnLine(12));
    EXPECT_EQ(next, 13 * 5);  // the fourteenth line starts the next page
    EXPECT_EQ(layout(text, static_cast<std::uint32_t>(next)), -1);
    EXPECT_TRUE(inkOnLine(1));
    EXPECT_FALSE(inkOnLine(2));
}

}  // namespace
}  // namespace installer_test
