// SPDX-License-Identifier: GPL-3.0-or-later
// Where each machine keeps the host options of its program.
#include "platform/host/options.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

// The options a machine starts with: those set while no machine was current.
HostOptions &startingOptions() {
    static HostOptions options;
    return options;
}

// The options of one machine's program.
struct RunOptions : Device {
    explicit RunOptions(Machine &) : options(startingOptions()) {}
    HostOptions options;
};

}  // namespace

const HostOptions &hostOptions() {
    Machine *m = currentMachine();
    return m ? m->device<RunOptions>().options : startingOptions();
}

void setHostOptions(const HostOptions &o) {
    Machine *m = currentMachine();
    (m ? m->device<RunOptions>().options : startingOptions()) = o;
}

}  // namespace vpc
