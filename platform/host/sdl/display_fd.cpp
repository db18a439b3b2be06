// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart: SDL_syswm.h brings in Xlib's header and its many macros.
#include "platform/host/sdl/display_fd.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <atomic>

namespace vpc {
namespace {

std::atomic<bool> lost{false};

#if defined(SDL_VIDEO_DRIVER_X11)
Display *x11Display(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
    return nullptr;
}

// Xlib calls this after its I/O error handler in place of exit(); once it
// returns, every call on the display returns at once.
void onDisplayLost(Display *, void *) {
    lost = true;
}

// Xlib reports the loss on standard error; a short line of our own instead.
int onIoError(Display *) {
    return 0;
}
#endif

}  // namespace

int displayFd(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display *d = x11Display(window)) return ConnectionNumber(d);
#else
    (void)window;
#endif
    return -1;
}

void watchDisplayLoss(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display *d = x11Display(window);
    if (!d) return;
    // SDL loads Xlib itself; its exit handler (libX11 1.7 and later) is
    // looked up there, so the host needs no link to it.
    void *xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using SetExitHandler = void (*)(Display *, void (*)(Display *, void *), void *);
    using SetIoHandler = int (*(*)(int (*)(Display *)))(Display *);
    auto setExit = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
    auto setIo = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setExit) {
        if (setIo) setIo(&onIoError);
        setExit(d, &onDisplayLost, nullptr);
    }
    dlclose(xlib);
#else
    (void)window;
#endif
}

bool displayLost() {
    return lost;
}

bool windowManagerRuns(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display *d = x11Display(window);
    if (!d) return true;
    void *xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return true;
    using InternAtom = Atom (*)(Display *, const char *, Bool);
    using GetProperty = int (*)(Display *, Window, Atom, long, long, Bool, Atom, Atom *, int *,
                                unsigned long *, unsigned long *, unsigned char **);
    using Free = int (*)(void *);
    auto intern = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto get = reinterpret_cast<GetProperty>(dlsym(xlib, "XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    bool runs = true;
    if (intern && get && release) {
        // The manager names a window of its own on the root window.
        const Atom check = intern(d, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        const int r = get(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                          &items, &after, &data);
        runs = r == Success && type == XA_WINDOW && items == 1;
        if (data) release(data);
    }
    dlclose(xlib);
    return runs;
#else
    (void)window;
    return true;
#endif
}

}  // namespace vpc
