// SPDX-License-Identifier: GPL-3.0-or-later
// qvxplay: the player on the virtual PC.
#include "platform/host/runner.h"
#include "player/startup/main.h"
#ifdef QVX_HAVE_SDL
#include "platform/host/sdl/sdl_host.h"
#endif

int main(int argc, char **argv) {
#ifdef QVX_HAVE_SDL
    vpc::setDesktopHostFactory(vpc::SdlHost::create);
#endif
    return vpc::runProgram(argc, argv, "qvxplay", QvxMain);
}
