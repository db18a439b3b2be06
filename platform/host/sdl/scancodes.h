// SPDX-License-Identifier: GPL-3.0-or-later
// Host keys to what a PC keyboard sends: set-1 make codes, with the 0xE0
// prefix for the grey keys.
#pragma once

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_input.h"

namespace vpc {

std::optional<PcKey> pcKeyFor(SDL_Scancode sc);
// The key mapper's name of a host key (K, F10, GreyLeft); empty for none.
std::string keyMapName(SDL_Scancode sc);
// The key mapper's name of a game pad button (PadA); null for none.
const char *padButtonName(Uint8 button);

// The bytes the keyboard controller puts on port 0x60 for a press or release.
std::vector<std::uint8_t> set1Bytes(PcKey key, bool release);

}  // namespace vpc
