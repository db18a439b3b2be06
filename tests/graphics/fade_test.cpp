// SPDX-License-Identifier: GPL-3.0-or-later
// Fades and cuts, seen through the colour-table loads of the mode table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_fixture.h"
#include "player/graphics/display.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/services/services.h"

namespace {

struct Load {
    std::vector<std::uint8_t> table;
    vpc::Nanos at;
    bool inRetrace;
};
std::vector<Load> *loads = nullptr;
int (*realLdpal)(ViewPtr, PalPtr) = nullptr;

int RecordingLdpal(ViewPtr v, PalPtr pal) {
    loads->push_back({std::vector<std::uint8_t>(pal, pal + 3 * v->PalSize), vpc::pc().now(),
                      vpc::vga().inRetrace()});
    return realLdpal(v, pal);
}

class Fades : public GfxTest {
  protected:
    Fades() {
        loads = &recorded;
        realLdpal = TheGraphics().HWViews[0].action.ldpal;
        TheGraphics().HWViews[0].action.ldpal = RecordingLdpal;
    }
    ~Fades() override { loads = nullptr; }

    // A 320 x 200 view with the given palette and its screen set up.
    ViewPtr View(const std::vector<std::uint8_t> &pal) {
        ViewPtr v = AllocView();
        SelectViewMode(v, 320, 200, 8, 0);
        v->PalSize = static_cast<std::int16_t>(pal.size() / 3);
        v->Pallette = static_cast<PalPtr>(dmalloc(static_cast<std::uint16_t>(pal.size())));
        std::memcpy(v->Pallette, pal.data(), pal.size());
        return v;
    }
    std::vector<std::uint8_t> Dac(int n) {
        std::vector<std::uint8_t> d;
        for (int i = 0; i < n; ++i) {
            auto e = vpc::vga().dacEntry(i);
            d.insert(d.end(), e.begin(), e.end());
        }
        return d;
    }

    std::vector<Load> recorded;
};

std::vector<std::uint8_t> Ramp(int entries) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(3 * entries));
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(1 + (i * 29) % 63);
    p[7] = 63;
    return p;
}

TEST_F(Fades, FadeDownOfFullBrightnessTakes17LoadsInSeparateRetraces) {
    ViewPtr v = View(Ramp(256));
    ViewHWInit(v, 1);
    FadeDown(v);
    ASSERT_EQ(recorded.size(), 17u);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_TRUE(recorded[i].inRetrace) << i;
        if (i) {
            EXPECT_GT(recorded[i].at, recorded[i - 1].at);
        }
        // Load k shows every component lowered by 4k (the first step already lowers by 1).
        if (i + 1 < recorded.size()) {
            EXPECT_EQ(recorded[i].table[7], 63 - (4 * i + 1)) << i;
        }
    }
    EXPECT_EQ(recorded.back().table, std::vector<std::uint8_t>(768, 0));
    EXPECT_EQ(Dac(256), std::vector<std::uint8_t>(768, 0));
    DisposeView(v);
}

TEST_F(Fades, FadeUpEndsOnThePaletteExactly) {
    std::vector<std::uint8_t> pal = Ramp(16);
    ViewPtr v = View(pal);
    ViewHWInit(v, 1);
    FadeUp(v);
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded.front().table, std::vector<std::uint8_t>(48, 0));
    EXPECT_EQ(recorded.back().table, pal);
    EXPECT_EQ(Dac(16), pal);
    // Every table in between lies between black and the palette.
    for (const Load &l : recorded)
        for (std::size_t i = 0; i < pal.size(); ++i) EXPECT_LE(l.table[i], pal[i]);
    DisposeView(v);
}

TEST_F(Fades, ACutLoadsThePaletteAtOnceAndAFadeGoesThroughBlack) {
    std::vector<std::uint8_t> from = Ramp(16), to(48, 40);
    ViewPtr a = View(from), b = View(to);
    ViewHWInit(a, 1);
    ViewHWLoadPal(a, a->Pallette);
    recorded.clear();
    Fade(a, b, 2, 0);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].table, to);
    EXPECT_EQ(Dac(16), to);

    recorded.clear();
    Fade(b, a, 1, 0);
    bool black = false;
    for (const Load &l : recorded) black = black || l.table == std::vector<std::uint8_t>(48, 0);
    EXPECT_TRUE(black);
    EXPECT_EQ(recorded.back().table, from);
    EXPECT_EQ(Dac(16), from);
    DisposeView(a);
    DisposeView(b);
}

TEST_F(Fades, AViewWithoutPaletteLeavesTheColourTableAlone) {
    ViewPtr v = View(Ramp(16));
    ViewHWInit(v, 1);
    ViewHWLoadPal(v, v->Pallette);
    ViewPtr bare = AllocView();
    SelectViewMode(bare, 320, 200, 4, 0);
    recorded.clear();
    EXPECT_EQ(ViewHWLoadPal(bare, v->Pallette), -1);
    FadeDown(bare);
    FadeUp(bare);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(Dac(16), Ramp(16));
    DisposeView(v);
    DisposeView(bare);
}

}  // namespace
