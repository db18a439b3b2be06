// SPDX-License-Identifier: GPL-3.0-or-later
// The window system's connection: its file descriptor, so the host can
// sleep on it directly, and word of its loss.
#pragma once

#include <SDL2/SDL.h>

namespace vpc {

// The descriptor that becomes readable when the window system sends an event
// for `window`, or -1 when there is none to wait on (not X11).
int displayFd(SDL_Window *window);

// From now on a lost connection to the X server (the server gone, the
// client killed by `xkill`) no longer ends the process inside Xlib: it sets
// the flag displayLost() reads, and the host ends the run in order.
void watchDisplayLoss(SDL_Window *window);
bool displayLost();

// Whether a window manager runs on the window's screen (one that follows
// the EWMH, as every desktop's does); true where it cannot be told.
bool windowManagerRuns(SDL_Window *window);

}  // namespace vpc
