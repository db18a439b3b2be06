// The memory arena is the machine's (platform/machine/memory_arena.h); this
// path stays for the code that still includes it from here.
#pragma once

#include "platform/machine/memory_arena.h"
