// The file descriptor of the window system's connection, so the host can
// sleep on it directly.
#pragma once

#include <SDL2/SDL.h>

namespace vpc {

// The descriptor that becomes readable when the window system sends an event
// for `window`, or -1 when there is none to wait on (not X11).
int displayFd(SDL_Window *window);

}  // namespace vpc
