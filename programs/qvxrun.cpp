// SPDX-License-Identifier: GPL-3.0-or-later
// qvxrun: runs a batch file (DISK1.BAT, or DISK1 as DOS accepts it) with the
// built-in command interpreter on the virtual PC; QVXPLAY runs in-process.
#include "platform/host/command_runner.h"
#include "platform/host/runner.h"
#include "player/startup/main.h"
#ifdef QVX_HAVE_SDL
#include "platform/host/sdl/sdl_host.h"
#endif

int main(int argc, char **argv) {
#ifdef QVX_HAVE_SDL
    vpc::setDesktopHostFactory(vpc::SdlHost::create);
#endif
    vpc::registerDiscScriptAction();
    return vpc::runProgram(argc, argv, "qvxrun",
                           [](int n, char **v) { return vpc::BatchRunnerMain(n, v, QvxMain); });
}
