// SPDX-License-Identifier: GPL-3.0-or-later
// Running a shot: opening it, letting its script redirect, retiring the
// previous shot, music, backdrop, sample, cursor set-up and time-outs.
#pragma once

#include <cstdint>

#include "player/shot/shot.h"

constexpr std::int32_t kShotTicksPerSecond = 72;  // the shot engine's nominal second
// Redirects by shot scripts followed for one shot asked for; one more fails it.
constexpr int kMaxShotRedirects = 64;

extern const std::uint8_t mapnum[10];

// Opens and starts the named shot file; 0 on success, -1 on failure.
int ExecuteShot(const char *name);
// The last event of the list of the type that stream stop event n fires.
EventList *GetEventPtr(EventList *events, int n);
// Ticks until a time-out event fires.
std::uint32_t TimeOutTicks(const Event &ev);
