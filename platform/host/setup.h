// SPDX-License-Identifier: GPL-3.0-or-later
// Setting the machine up from the host options: each device module that
// takes a host option (drives, script, captures) is called from here.
#pragma once

#include <string>

#include "platform/host/options.h"

namespace vpc {

class Machine;

// Returns false with `error` set when an option cannot be honoured (a script
// that does not parse, a capture file that cannot be created).
bool setUpMachine(Machine &m, const HostOptions &options, std::string &error);

}  // namespace vpc
