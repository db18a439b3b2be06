// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics state, in one record: the hardware views and the current and
// next view, the pointer, the ReelMagic palette fix, the character set, the
// picture reader's body cursor and the fade tables. Every field starts as a
// freshly loaded program has it; the player resets the record by value when
// it starts (GraphicsReset).
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "player/graphics/view.h"

inline constexpr int kCrsrECopy = 240;  // bytes of one shifted copy of CrsrE
inline constexpr int kCrsrEBytes = 4 * kCrsrECopy;
inline constexpr int kFadeTableBytes = 768;

struct GraphicsState {
    // Views.
    ViewMode HWViews[kMaxHWViews]{};
    std::int16_t NumHWV = 0;
    ViewPtr CurrentView = nullptr;
    ViewPtr NewView = nullptr;
    PointerImage CurrPtr = DefltPtr;

    // The VGA layer.
    std::int16_t RMPalFix = 0;  // the ReelMagic driver needs the palette fix
    const std::uint8_t *Crsr13 = nullptr;
    std::uint8_t CrsrE[kCrsrEBytes]{};
    const std::uint8_t *ChSetPos = nullptr;
    std::int16_t ChHeight = 0;

    // Read position in the picture body during one read routine, and its end.
    std::uint8_t *bufpos = nullptr;
    std::uint8_t *bufend = nullptr;

    // Fades: the black table stays all zero.
    std::uint8_t blackTable[kFadeTableBytes]{};
    std::uint8_t fadeTable[kFadeTableBytes]{};
};

inline GraphicsState &TheGraphics() {
    return vpc::pc().record<GraphicsState>();
}
