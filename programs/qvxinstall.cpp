// SPDX-License-Identifier: GPL-3.0-or-later
// qvxinstall: the installer on the virtual PC.
#include "installer/install_main.h"
#include "platform/host/runner.h"
#ifdef QVX_HAVE_SDL
#include "platform/host/sdl/sdl_host.h"
#endif

int main(int argc, char **argv) {
#ifdef QVX_HAVE_SDL
    vpc::setDesktopHostFactory(vpc::SdlHost::create);
#endif
    return vpc::runProgram(argc, argv, "qvxinstall", inst::InstallMain, true);
}
