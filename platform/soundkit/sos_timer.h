// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's timer service: routines called at a fixed rate from "interrupt" time.
#pragma once

#include "platform/soundkit/sos_types.h"

using SosTimerRoutine = void (*)();

// Starts the timer service. `rate` and `flags` are the callers' values; they
// change nothing here, the service runs on the virtual clock.
WORD sosTIMERInitSystem(WORD rate, WORD flags);
WORD sosTIMERUnInitSystem(WORD flags);
// Calls `routine` `rateHz` times a second until removed; `handle` receives its handle.
WORD sosTIMERRegisterEvent(WORD rateHz, SosTimerRoutine routine, HANDLE *handle);
WORD sosTIMERRemoveEvent(HANDLE handle);
