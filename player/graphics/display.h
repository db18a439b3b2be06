// Putting a shot's IFF backdrop on the screen: frames, fades, animation.
#pragma once

#include <cstdint>

#include "player/graphics/view.h"

int GetFrame(const char *theFrame);
int Fade(ViewPtr FromView, ViewPtr ToView, int fade, std::int32_t action);
int StartAnimation(ViewPtr AView);
int Animate(ViewPtr AView);
