// Host keys to what a PC keyboard sends: set-1 make codes, with the 0xE0
// prefix for the grey keys.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/host_input.h"

namespace vpc {

std::optional<PcKey> pcKeyFor(SDL_Scancode sc);

// The bytes the keyboard controller puts on port 0x60 for a press or release.
std::vector<std::uint8_t> set1Bytes(PcKey key, bool release);

}  // namespace vpc
