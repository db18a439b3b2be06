// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a shot's IFF backdrop on the screen: frames, fades, animation, text.
#pragma once

#include <cstdint>

#include "player/graphics/view.h"

inline constexpr int kNominalTicksPerSecond = 72;  // the display's nominal second
inline constexpr int kAnhdTicksPerSecond = 60;     // ANHD reltime unit: 1/60 s
inline constexpr int kAnimTimer = 1;               // the event timer that paces animations

int GetFrame(const char *theFrame);
int Fade(ViewPtr FromView, ViewPtr ToView, int fade, std::int32_t action);
int FadeDown(ViewPtr AView);
int FadeUp(ViewPtr AView);
int GetDeltaFromXMS(ViewPtr AView, AnimPtr AFrame);
// Starts the view's animation: a frame every FramePeriod(rate, frame) ticks
// on the animation timer (`frames`, the count the shot gives, is logged).
int StartViewAnimation(ViewPtr AView, int rate, int frames);
// The next frame, when the animation timer fires; `loops` passes through the
// animation (0: for ever).
int AnimateView(ViewPtr AView, int rate, int loops);
// Draws the text's lines from (x, y), each lineDelta - 1 below the last, then
// frees the text and clears the pointer.
int DrawViewText(ViewPtr AView, char *&text, int x, int y, int colour, int lineDelta);

// Frame period in ticks before the routines raise small values.
int FramePeriod(int rate, const AnimFrame *frame);
