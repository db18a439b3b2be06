// SPDX-License-Identifier: GPL-3.0-or-later
// The batch runner: runs a batch file with the built-in command interpreter
// and carries the game across its discs.
#pragma once

#include <functional>

namespace vpc {

using PlayerEntry = std::function<int(int argc, char **argv)>;

// argv[1] names the batch file. QVXPLAY runs `player` in-process. When the
// player ends with a disk-change message, the disc in the CD-ROM drive is
// changed to the next one of its set and, after a key, the next disk's batch
// file runs. With --disc-scripts, disk n's input script starts when its
// batch file runs, and a scripted disk needs no key. Returns the last exit
// code (2 for a usage error or a script that does not parse, 1 when the batch
// file cannot be read).
int BatchRunnerMain(int argc, char **argv, const PlayerEntry &player);

// Script action "disc N": puts disc N (from 1) of the CD-ROM drive's set in.
void registerDiscScriptAction();

}  // namespace vpc
