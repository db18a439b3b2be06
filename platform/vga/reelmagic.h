// SPDX-License-Identifier: GPL-3.0-or-later
// The MPEG card's resident driver, reached through the multiplex interrupt
// (INT 2Fh, AH = 98h). Present only when the machine profile has the card.
#pragma once

#include <cstdint>

namespace vpc {

inline constexpr std::uint16_t kReelMagicSignature = 0x524D;  // AX answer of 9800h / BX = 0

bool reelMagicPresent();
// INT 2Fh with AX and BX as given; returns AX afterwards. Without a driver no
// handler answers and AX comes back unchanged.
//   9800h, BX = 0000h: presence, AX = 524Dh
//   9800h, BX = 001Eh: AX non-zero when the driver wants palette notifications
//   9804h, BX = 0000h: the program changed the palette; AX and BX kept
std::uint16_t reelMagicMultiplex(std::uint16_t ax, std::uint16_t bx);
// Palette notifications the driver received on the current machine.
int reelMagicPaletteNotifications();

}  // namespace vpc
