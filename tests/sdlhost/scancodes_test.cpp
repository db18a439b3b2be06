// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/scancodes.h"

#include <gtest/gtest.h>

namespace vpc {
namespace {

struct KeyCase {
    SDL_Scancode sc;
    std::vector<std::uint8_t> make, brk;
};

class ScanCodes : public testing::TestWithParam<KeyCase> {};

TEST_P(ScanCodes, HostKeyGivesThePcKeyboardBytes) {
    const KeyCase &c = GetParam();
    auto k = pcKeyFor(c.sc);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(set1Bytes(*k, false), c.make);
    EXPECT_EQ(set1Bytes(*k, true), c.brk);
}

using B = std::vector<std::uint8_t>;
INSTANTIATE_TEST_SUITE_P(
    Table, ScanCodes,
    testing::Values(
        KeyCase{SDL_SCANCODE_ESCAPE, B{0x01}, B{0x81}}, KeyCase{SDL_SCANCODE_1, B{0x02}, B{0x82}},
        KeyCase{SDL_SCANCODE_0, B{0x0B}, B{0x8B}}, KeyCase{SDL_SCANCODE_Q, B{0x10}, B{0x90}},
        KeyCase{SDL_SCANCODE_RETURN, B{0x1C}, B{0x9C}},
        KeyCase{SDL_SCANCODE_SPACE, B{0x39}, B{0xB9}},
        KeyCase{SDL_SCANCODE_LCTRL, B{0x1D}, B{0x9D}},
        KeyCase{SDL_SCANCODE_LSHIFT, B{0x2A}, B{0xAA}}, KeyCase{SDL_SCANCODE_F1, B{0x3B}, B{0xBB}},
        KeyCase{SDL_SCANCODE_F12, B{0x58}, B{0xD8}}, KeyCase{SDL_SCANCODE_KP_8, B{0x48}, B{0xC8}},
        KeyCase{SDL_SCANCODE_KP_5, B{0x4C}, B{0xCC}},
        KeyCase{SDL_SCANCODE_KP_MINUS, B{0x4A}, B{0xCA}},
        KeyCase{SDL_SCANCODE_KP_PLUS, B{0x4E}, B{0xCE}},
        // Grey keys: 0xE0, then the keypad twin's code.
        KeyCase{SDL_SCANCODE_UP, B{0xE0, 0x48}, B{0xE0, 0xC8}},
        KeyCase{SDL_SCANCODE_DOWN, B{0xE0, 0x50}, B{0xE0, 0xD0}},
        KeyCase{SDL_SCANCODE_LEFT, B{0xE0, 0x4B}, B{0xE0, 0xCB}},
        KeyCase{SDL_SCANCODE_RIGHT, B{0xE0, 0x4D}, B{0xE0, 0xCD}},
        KeyCase{SDL_SCANCODE_HOME, B{0xE0, 0x47}, B{0xE0, 0xC7}},
        KeyCase{SDL_SCANCODE_END, B{0xE0, 0x4F}, B{0xE0, 0xCF}},
        KeyCase{SDL_SCANCODE_PAGEUP, B{0xE0, 0x49}, B{0xE0, 0xC9}},
        KeyCase{SDL_SCANCODE_PAGEDOWN, B{0xE0, 0x51}, B{0xE0, 0xD1}},
        KeyCase{SDL_SCANCODE_INSERT, B{0xE0, 0x52}, B{0xE0, 0xD2}},
        KeyCase{SDL_SCANCODE_DELETE, B{0xE0, 0x53}, B{0xE0, 0xD3}},
        KeyCase{SDL_SCANCODE_KP_ENTER, B{0xE0, 0x1C}, B{0xE0, 0x9C}},
        KeyCase{SDL_SCANCODE_RCTRL, B{0xE0, 0x1D}, B{0xE0, 0x9D}},
        KeyCase{SDL_SCANCODE_RALT, B{0xE0, 0x38}, B{0xE0, 0xB8}}));

TEST(ScanCodes, KeysThePcHasNotAreDropped) {
    EXPECT_FALSE(pcKeyFor(SDL_SCANCODE_AUDIOPLAY).has_value());
}

}  // namespace
}  // namespace vpc
