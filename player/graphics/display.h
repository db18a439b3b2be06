// Putting a shot's IFF backdrop on the screen: frames, fades, animation, text.
#pragma once

#include <cstdint>

#include "player/graphics/view.h"

inline constexpr int kNominalTicksPerSecond = 72;  // the display's nominal second
inline constexpr int kAnhdTicksPerSecond = 60;     // ANHD reltime unit: 1/60 s
inline constexpr int kAnimTimer = 1;               // the event timer that paces animations
inline constexpr int kFadeTableBytes = 768;

int GetFrame(const char *theFrame);
int Fade(ViewPtr FromView, ViewPtr ToView, int fade, std::int32_t action);
int FadeDown(ViewPtr AView);
int FadeUp(ViewPtr AView);
int GetDeltaFromXMS(ViewPtr AView, AnimPtr AFrame);
int StartAnimation(ViewPtr AView);
int Animate(ViewPtr AView);
int DoText(ViewPtr AView);

// Frame period in ticks before the routines raise small values.
int FramePeriod(int rate, const AnimFrame *frame);
