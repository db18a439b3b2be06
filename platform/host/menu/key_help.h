// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the key mapper does not rebind, the game's and the window's, as
// the menu's Keys page lists them (after the mapper's own keys).
#pragma once

#include <span>

namespace vpc {

struct KeyHelp {
    const char *keys;
    const char *does;
};

std::span<const KeyHelp> fixedKeys();

}  // namespace vpc
