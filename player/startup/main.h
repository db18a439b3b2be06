// SPDX-License-Identifier: GPL-3.0-or-later
// The player's entry: the program QVXPLAY as the virtual PC runs it.
#pragma once

#include <cstdint>

#include "player/services/services.h"

int QvxMain(int argc, char **argv);

// Everything a run starts with: the program's static storage as DOS loads it.
// QvxMain begins with it; code that uses the player's parts outside a run
// (on a machine of its own) starts from it too.
void ResetGlobals();

// CloseDown, the player's one way out, is declared with the services.

// The DOS critical-error handler: 1 asks DOS to retry, 2 to abort. Read
// faults are retried up to nine times per shot.
int CritErrHndl(std::uint16_t errval, std::uint16_t ax, std::uint16_t bp, std::uint16_t si);
