// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/graphics/planar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_fixture.h"
#include "player/services/services.h"

namespace {

TEST(DecomPlane, CopiesUncompressedRows) {
    std::vector<std::uint8_t> src(40), dst(40, 0xEE);
    for (int i = 0; i < 40; ++i)
        src[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(DecomPlane(src.data(), 40, 40, dst.data(), 0), 40);
    EXPECT_EQ(src, dst);
}

TEST(DecomPlane, ByteRun1CutsARunAtTheRowEnd) {
    const std::uint8_t src[] = {0x02, 0x11, 0x22, 0x33, 0xFE, 0x44, 0x80, 0xFF, 0x55, 0xAA};
    std::uint8_t dst[8];
    std::memset(dst, 0xEE, sizeof dst);
    EXPECT_EQ(DecomPlane(src, sizeof src, 7, dst, 1), 9);
    const std::uint8_t want[] = {0x11, 0x22, 0x33, 0x44, 0x44, 0x44, 0x55, 0xEE};
    EXPECT_EQ(0, std::memcmp(dst, want, sizeof want));
}

TEST(DecomPlane, StopsAtTheEndOfTheBodyAndZeroesTheRest) {
    const std::uint8_t src[] = {0x05, 0x01, 0x02};  // a literal run of 6 with only 2 bytes left
    std::uint8_t dst[8];
    std::memset(dst, 0xEE, sizeof dst);
    EXPECT_EQ(DecomPlane(src, sizeof src, 8, dst, 1), 3);
    const std::uint8_t want[] = {0x01, 0x02, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(dst, want, sizeof want));
    EXPECT_EQ(DecomPlane(src, 2, 8, dst, 0), 2);
}

TEST(MapPlane, OrsOnlyTheGivenBit) {
    std::uint8_t dst[16];
    std::memset(dst, 0x01, sizeof dst);
    const std::uint8_t src[] = {0xA0, 0x01};
    MapPlane(src, dst, 2, 7);
    for (int i = 0; i < 16; ++i) {
        bool set = i == 0 || i == 2 || i == 15;
        EXPECT_EQ(dst[i], set ? 0x81 : 0x01) << i;
    }
}

TEST(MapPlane, ChunkyRowMatchesClearingAndMappingEachPlane) {
    // Rows of 40 and 21 bytes take both the sixteen-column and the column
    // by column paths.
    std::uint8_t planes[8][40];
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 40; ++i)
            planes[p][i] = static_cast<std::uint8_t>(p * 53 + i * 29 + 7 + ((i * i) >> 2));
    const std::uint8_t *rows[8];
    for (int p = 0; p < 8; ++p) rows[p] = planes[p];
    for (int count : {5, 21, 40})
        for (int n : {0, 1, 4, 5, 8}) {
            std::uint8_t want[328], got[328];
            std::memset(want, 0, sizeof want);
            for (int p = 0; p < n; ++p) MapPlane(planes[p], want, count, p);
            std::memset(got, 0xEE, sizeof got);
            ChunkyRow(rows, n, got, count);
            EXPECT_EQ(0, std::memcmp(got, want, 8 * static_cast<std::size_t>(count)))
                << n << " planes, " << count << " bytes";
            EXPECT_EQ(got[8 * count], 0xEE) << "nothing past the row";
        }
}

TEST(Palette, ShiftPalNeverGivesBlack) {
    std::uint8_t pal[] = {0, 3, 4, 255, 128, 8};
    ShiftPal(pal, 2);
    const std::uint8_t want[] = {3, 3, 1, 63, 32, 2};
    EXPECT_EQ(0, std::memcmp(pal, want, sizeof want));
}

TEST(Palette, ReverseBitsAndConvAnim) {
    EXPECT_EQ(ReverseBits(0x01), 0x80);
    EXPECT_EQ(ReverseBits(0xA0), 0x05);
    // Column 0: no ops. Column 1: same (n 2, 0x01), skip 3, uniq 2 (0x80 0x03), uniq 0.
    std::uint8_t ops[] = {0, 4, 0, 2, 0x01, 3, 0x82, 0x80, 0x03, 0x80, 1, 0x82, 0xF0, 0x0F};
    ConvAnim(ops, ops + sizeof ops, 3);
    const std::uint8_t want[] = {0, 4, 0, 2, 0x80, 3, 0x82, 0x01, 0xC0, 0x80, 1, 0x82, 0x0F, 0xF0};
    EXPECT_EQ(0, std::memcmp(ops, want, sizeof want));
    // A list cut short stops at the end of the data.
    std::uint8_t cut[] = {1, 0x85, 0x01, 0x02};
    ConvAnim(cut, cut + sizeof cut, 40);
    EXPECT_EQ(cut[2], 0x80);
    EXPECT_EQ(cut[3], 0x40);
}

TEST(Palette, ShiftCrsrCarriesBitsAcrossBytes) {
    const std::uint8_t src[] = {0xFF, 0x03, 0x00, 0x81, 0x00, 0x00};
    std::uint8_t dst[6];
    ShiftCrsr(src, dst, 3, 2);
    const std::uint8_t want[] = {0x3F, 0xC0, 0xC0, 0x20, 0x40, 0x00};
    EXPECT_EQ(0, std::memcmp(dst, want, sizeof want));
}

TEST(Ham, ColourConversions) {
    struct Case {
        int pix, want;
    } am[] = {{0xFFF, 0xFF}, {0x123, 0x04}, {0x8C4, 0x99}, {0x000, 0x00}};
    for (auto c : am) EXPECT_EQ(AmTo332(c.pix), c.want) << std::hex << c.pix;

    std::uint8_t pal[16 * 3] = {};
    pal[0] = 40, pal[1] = 20, pal[2] = 63;                    // entry 0 -> 0xA5F
    pal[3 * 5] = 4, pal[3 * 5 + 1] = 8, pal[3 * 5 + 2] = 12;  // entry 5 -> 0x123
    EXPECT_EQ(PalToAm(pal, 0), 0xA5F);
    struct HamCase {
        int last, code, want;
    } ham[] = {{0x0AB, 0x25, 0x5AB},
               {0x0AB, 0x1F, 0x0AF},
               {0x0AB, 0x33, 0x03B},
               {0x0AB, 0x05, 0x123},
               {-1, 0x10, 0xA50}};
    for (auto c : ham) EXPECT_EQ(HAMPix(c.last, c.code, pal), c.want) << c.code;

    // Every row starts from entry 0: a leading modify code changes the background colour.
    std::uint8_t row[] = {0x2F, 0x05};
    HAMLine(pal, row, 2);
    EXPECT_EQ(row[0], AmTo332(0xF5F));
    EXPECT_EQ(row[1], AmTo332(0x123));
}

class RgbTable : public GfxTest {};

TEST_F(RgbTable, MakeRGBPalFillsThe332Table) {
    std::uint8_t *t = MakeRGBPal();
    ASSERT_NE(t, nullptr);
    const std::uint8_t e0[] = {0, 0, 0}, e35[] = {9, 0, 63}, e255[] = {63, 63, 63};
    EXPECT_EQ(0, std::memcmp(t, e0, 3));
    EXPECT_EQ(0, std::memcmp(t + 3 * 35, e35, 3));
    EXPECT_EQ(0, std::memcmp(t + 3 * 255, e255, 3));
    dfree(t);
    vpc::pc().memory().failNextAllocations(1);
    EXPECT_EQ(MakeRGBPal(), nullptr);
}

}  // namespace
