// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the program from anywhere in the game code.
//
// The game ends with exit() from deep inside its call chain. On the virtual PC
// that unwinds back to the program runner, which tears the machine down and
// returns the code, so a test can run a whole program in-process.
#pragma once

namespace vpc {

struct ProgramExit {
    int code;
};

[[noreturn]] void exitProgram(int code);

// Whether the program is ending on a fatal message (a critical error, missing
// data, a failed start-up). The program's own exit code stays as it is; the
// host reports this with --exit-status.
void markFatalEnd();
bool fatalEnd();
void clearFatalEnd();

}  // namespace vpc
