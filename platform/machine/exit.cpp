// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/exit.h"

namespace vpc {
namespace {
// One program runs at a time; the runner clears this before each.
bool g_fatalEnd = false;
}  // namespace

void markFatalEnd() {
    g_fatalEnd = true;
}

bool fatalEnd() {
    return g_fatalEnd;
}

void clearFatalEnd() {
    g_fatalEnd = false;
}

}  // namespace vpc
