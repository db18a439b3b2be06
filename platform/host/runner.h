// SPDX-License-Identifier: GPL-3.0-or-later
// Running one of the game's programs on the virtual PC.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host/options.h"
#include "platform/machine/host.h"

namespace vpc {

class Machine;

using ProgramEntry = std::function<int(int argc, char **argv)>;
using HostFactory = std::function<std::unique_ptr<Host>(const HostOptions &)>;

// Installs the desktop host; without one every run is headless.
void setDesktopHostFactory(HostFactory f);

// Parses host options, builds the host and the machine, runs `entry` with the
// game's own arguments and returns its exit status (2 for a host-option error).
// With `namesMissingFile`, a program that ends with status 1 after an open
// found no file gets one line on standard error naming that file (the
// installer's own exit for a missing file says nothing).
int runProgram(int argc, char **argv, const std::string &programName, const ProgramEntry &entry,
               bool namesMissingFile = false);

// Runs `entry` on an existing machine, as runProgram does after set-up; used by
// tests. Returns the exit status.
int runOnMachine(Machine &m, const std::vector<std::string> &args, const ProgramEntry &entry);

}  // namespace vpc
