// The batch runner is the host's (platform/host/command_runner.h); this path
// stays for the code that still includes it from here.
#pragma once

#include "platform/host/command_runner.h"
