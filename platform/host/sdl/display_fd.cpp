// Kept apart: SDL_syswm.h brings in Xlib's header and its many macros.
#include "platform/host/sdl/display_fd.h"

#include <SDL2/SDL_syswm.h>

namespace vpc {

int displayFd(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

}  // namespace vpc
