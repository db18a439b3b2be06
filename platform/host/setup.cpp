#include "platform/host/setup.h"

#include "platform/machine/machine.h"

namespace vpc {

bool setUpMachine(Machine &, const HostOptions &, std::string &) {
    // Each module adds its set-up call here, in the order devices must come up.
    return true;
}

}  // namespace vpc
