// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/scancodes.h"

#include <array>

#include "platform/host/menu/key_map.h"

namespace vpc {
namespace {

struct Row {
    SDL_Scancode sc;
    std::uint8_t code;
    bool extended;
};

constexpr std::array kTable = {
    Row{SDL_SCANCODE_ESCAPE, 0x01, false},
    Row{SDL_SCANCODE_1, 0x02, false},
    Row{SDL_SCANCODE_2, 0x03, false},
    Row{SDL_SCANCODE_3, 0x04, false},
    Row{SDL_SCANCODE_4, 0x05, false},
    Row{SDL_SCANCODE_5, 0x06, false},
    Row{SDL_SCANCODE_6, 0x07, false},
    Row{SDL_SCANCODE_7, 0x08, false},
    Row{SDL_SCANCODE_8, 0x09, false},
    Row{SDL_SCANCODE_9, 0x0A, false},
    Row{SDL_SCANCODE_0, 0x0B, false},
    Row{SDL_SCANCODE_MINUS, 0x0C, false},
    Row{SDL_SCANCODE_EQUALS, 0x0D, false},
    Row{SDL_SCANCODE_BACKSPACE, 0x0E, false},
    Row{SDL_SCANCODE_TAB, 0x0F, false},
    Row{SDL_SCANCODE_Q, 0x10, false},
    Row{SDL_SCANCODE_W, 0x11, false},
    Row{SDL_SCANCODE_E, 0x12, false},
    Row{SDL_SCANCODE_R, 0x13, false},
    Row{SDL_SCANCODE_T, 0x14, false},
    Row{SDL_SCANCODE_Y, 0x15, false},
    Row{SDL_SCANCODE_U, 0x16, false},
    Row{SDL_SCANCODE_I, 0x17, false},
    Row{SDL_SCANCODE_O, 0x18, false},
    Row{SDL_SCANCODE_P, 0x19, false},
    Row{SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    Row{SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    Row{SDL_SCANCODE_RETURN, 0x1C, false},
    Row{SDL_SCANCODE_LCTRL, 0x1D, false},
    Row{SDL_SCANCODE_A, 0x1E, false},
    Row{SDL_SCANCODE_S, 0x1F, false},
    Row{SDL_SCANCODE_D, 0x20, false},
    Row{SDL_SCANCODE_F, 0x21, false},
    Row{SDL_SCANCODE_G, 0x22, false},
    Row{SDL_SCANCODE_H, 0x23, false},
    Row{SDL_SCANCODE_J, 0x24, false},
    Row{SDL_SCANCODE_K, 0x25, false},
    Row{SDL_SCANCODE_L, 0x26, false},
    Row{SDL_SCANCODE_SEMICOLON, 0x27, false},
    Row{SDL_SCANCODE_APOSTROPHE, 0x28, false},
    Row{SDL_SCANCODE_GRAVE, 0x29, false},
    Row{SDL_SCANCODE_LSHIFT, 0x2A, false},
    Row{SDL_SCANCODE_BACKSLASH, 0x2B, false},
    Row{SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
    Row{SDL_SCANCODE_Z, 0x2C, false},
    Row{SDL_SCANCODE_X, 0x2D, false},
    Row{SDL_SCANCODE_C, 0x2E, false},
    Row{SDL_SCANCODE_V, 0x2F, false},
    Row{SDL_SCANCODE_B, 0x30, false},
    Row{SDL_SCANCODE_N, 0x31, false},
    Row{SDL_SCANCODE_M, 0x32, false},
    Row{SDL_SCANCODE_COMMA, 0x33, false},
    Row{SDL_SCANCODE_PERIOD, 0x34, false},
    Row{SDL_SCANCODE_SLASH, 0x35, false},
    Row{SDL_SCANCODE_RSHIFT, 0x36, false},
    Row{SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    Row{SDL_SCANCODE_LALT, 0x38, false},
    Row{SDL_SCANCODE_SPACE, 0x39, false},
    Row{SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    Row{SDL_SCANCODE_F1, 0x3B, false},
    Row{SDL_SCANCODE_F2, 0x3C, false},
    Row{SDL_SCANCODE_F3, 0x3D, false},
    Row{SDL_SCANCODE_F4, 0x3E, false},
    Row{SDL_SCANCODE_F5, 0x3F, false},
    Row{SDL_SCANCODE_F6, 0x40, false},
    Row{SDL_SCANCODE_F7, 0x41, false},
    Row{SDL_SCANCODE_F8, 0x42, false},
    Row{SDL_SCANCODE_F9, 0x43, false},
    Row{SDL_SCANCODE_F10, 0x44, false},
    Row{SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
    Row{SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    Row{SDL_SCANCODE_KP_7, 0x47, false},
    Row{SDL_SCANCODE_KP_8, 0x48, false},
    Row{SDL_SCANCODE_KP_9, 0x49, false},
    Row{SDL_SCANCODE_KP_MINUS, 0x4A, false},
    Row{SDL_SCANCODE_KP_4, 0x4B, false},
    Row{SDL_SCANCODE_KP_5, 0x4C, false},
    Row{SDL_SCANCODE_KP_6, 0x4D, false},
    Row{SDL_SCANCODE_KP_PLUS, 0x4E, false},
    Row{SDL_SCANCODE_KP_1, 0x4F, false},
    Row{SDL_SCANCODE_KP_2, 0x50, false},
    Row{SDL_SCANCODE_KP_3, 0x51, false},
    Row{SDL_SCANCODE_KP_0, 0x52, false},
    Row{SDL_SCANCODE_KP_PERIOD, 0x53, false},
    Row{SDL_SCANCODE_F11, 0x57, false},
    Row{SDL_SCANCODE_F12, 0x58, false},
    // The grey keys: the same codes as their keypad twins, after 0xE0.
    Row{SDL_SCANCODE_KP_ENTER, 0x1C, true},
    Row{SDL_SCANCODE_RCTRL, 0x1D, true},
    Row{SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    Row{SDL_SCANCODE_RALT, 0x38, true},
    Row{SDL_SCANCODE_HOME, 0x47, true},
    Row{SDL_SCANCODE_UP, 0x48, true},
    Row{SDL_SCANCODE_PAGEUP, 0x49, true},
    Row{SDL_SCANCODE_LEFT, 0x4B, true},
    Row{SDL_SCANCODE_RIGHT, 0x4D, true},
    Row{SDL_SCANCODE_END, 0x4F, true},
    Row{SDL_SCANCODE_DOWN, 0x50, true},
    Row{SDL_SCANCODE_PAGEDOWN, 0x51, true},
    Row{SDL_SCANCODE_INSERT, 0x52, true},
    Row{SDL_SCANCODE_DELETE, 0x53, true},
    Row{SDL_SCANCODE_LGUI, 0x5B, true},
    Row{SDL_SCANCODE_RGUI, 0x5C, true},
    Row{SDL_SCANCODE_APPLICATION, 0x5D, true},
};

}  // namespace

std::optional<PcKey> pcKeyFor(SDL_Scancode sc) {
    for (const Row &r : kTable)
        if (r.sc == sc) return PcKey{r.code, r.extended};
    return std::nullopt;
}

std::vector<std::uint8_t> set1Bytes(PcKey key, bool release) {
    std::vector<std::uint8_t> out;
    if (key.extended) out.push_back(0xE0);
    out.push_back(static_cast<std::uint8_t>(key.code | (release ? 0x80 : 0x00)));
    return out;
}

std::string keyMapName(SDL_Scancode sc) {
    const auto k = pcKeyFor(sc);
    return k ? keySourceName(ScanKey{k->code, k->extended}) : std::string();
}

// The game pad's buttons by the key mapper's names.
const char *padButtonName(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return "PadA";
        case SDL_CONTROLLER_BUTTON_B:
            return "PadB";
        case SDL_CONTROLLER_BUTTON_X:
            return "PadX";
        case SDL_CONTROLLER_BUTTON_Y:
            return "PadY";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "PadBack";
        case SDL_CONTROLLER_BUTTON_START:
            return "PadStart";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "PadL";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "PadR";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "PadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "PadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "PadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "PadRight";
        default:
            return nullptr;
    }
}

}  // namespace vpc
