// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/key_help.h"

namespace vpc {
namespace {

// Hands out one constant table of help text as a view. No key is handled from here, so a row that
// changes must be matched by the code that acts on the key.
constexpr KeyHelp kFixedKeys[] = {
    {"Mouse", "the game: pointer; the left button clicks"},
    {"Arrows (or Q, A, O, P)", "the game: move the pointer or the cursor box"},
    {"Enter, Space, KpPlus", "the game: choose"},
    {"0 ... 9", "the game: a digit choice"},
    {"Esc, Backspace, Del, KpMinus", "the game: cancel"},
    {"Ctrl+Esc", "the game: end the game"},
    {"Ctrl+F5", "open this menu"},
    {"Ctrl+F12", "recording on and off"},
    {"F11, Alt+Enter", "fullscreen on and off"},
    {"Ctrl+F4", "the next disc into drive D:"},
    {"Pause, Ctrl+P", "pause; a key or a click goes on"},
    {"Ctrl+Up, Ctrl+Down", "master volume up and down"},
    {"Ctrl+M", "sound off and on"},
    {"Controller stick, A, B", "the game port's stick and buttons"},
};

}  // namespace

// The table is static, so the span stays valid for the whole run.
std::span<const KeyHelp> fixedKeys() {
    return kFixedKeys;
}

}  // namespace vpc
