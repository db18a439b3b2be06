// SPDX-License-Identifier: GPL-3.0-or-later
// The stream engine's working state: ring positions, the frame in progress,
// picture geometry, stream sound and the input tables. Shared by the reader,
// the line decoder, the flip and the input check.
#pragma once

#include <cstdint>

#include "player/events/events.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/stream.h"

inline constexpr std::uint16_t kXLCacheFill = 55294;  // the ring is topped up while below this
inline constexpr std::uint16_t kXLReadSize = 8192;    // one read from the disc
inline constexpr int kXLExtraLines = 100;             // lines decoded after the first per step

// The working state is the stream state record (stream_state.h).

// Internal steps.
// Result of one state-machine step: whether it did work, and if not what it waits for.
enum XLStep : std::uint8_t { XL_WORKED, XL_WAITTIME, XL_WAITDATA };
XLStep XLStepMachine();
XLStep XLIGraph();
// State 1: one line, then up to `extra` more while they have arrived.
XLStep XLDecodeLines(int extra);
// After each frame acted on; slot is the frame's input slot (input frames only).
void XLInputCheck(std::uint8_t type, std::uint8_t flags, std::uint8_t slot);
void XLDoBar(int slot);
void SetVGAPal(const std::uint8_t *pal, std::uint16_t count, std::uint16_t first);

// Reads up to n bytes of the open stream into dst; returns the count read.
using XLReadFn = std::uint16_t (*)(void *ctx, std::uint8_t *dst, std::uint16_t n);
// CDXL after the file is open: cache, set-up, playback, wind-down (steps 3-12).
int XLPlay(XLReadFn read, void *ctx);
