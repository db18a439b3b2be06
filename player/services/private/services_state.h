// SPDX-License-Identifier: GPL-3.0-or-later
// The services' state: its record's layout, for its own code and the tests.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "player/services/services.h"

// The services' state, in one record; ResetServices resets it by value to the
// state at program start (the random source unseeded).
struct ServicesState {
    char dbbuf[256]{};            // the debug log's line
    std::int16_t randomized = 0;  // whether Random has seeded its source
};

inline ServicesState &TheServices() {
    return vpc::pc().record<ServicesState>();
}
