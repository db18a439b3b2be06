// SPDX-License-Identifier: GPL-3.0-or-later
// The localisation's state: its record's layout, for its own code and the tests.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "player/services/localise.h"

// The localisation's state, in one record: the aliases, the name map and the
// result buffers. Every field starts as a freshly loaded program has it;
// ResetLocalisation resets the record by value.
struct LocaliseState {
    char newFN[kLocalNameSize]{};
    char FromAlias[kMaxAliases][kAliasSize]{};
    char ToAlias[kMaxAliases][kAliasSize]{};
    std::int16_t NextAlias = 0;
    char *MapFromName[kMapEntries]{};
    char *MapToName[kMapEntries]{};
    char *MapFile = nullptr;  // the map file's text, in the run's memory
    vpc::FindRecord finfo{};  // the CD-ROM check's directory search
};

inline LocaliseState &TheLocalisation() {
    return vpc::pc().record<LocaliseState>();
}
