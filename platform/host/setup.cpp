#include "platform/host/setup.h"

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace vpc {

bool setUpMachine(Machine &m, const HostOptions &options, std::string &error) {
    // Each module adds its set-up call here, in the order devices must come up.
    if (!setUpDrives(m, options, error)) return false;
    return true;
}

}  // namespace vpc
