#include "platform/host/setup.h"

#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"

namespace vpc {

bool setUpMachine(Machine &m, const HostOptions &options, std::string &error) {
    // Each module adds its set-up call here, in the order devices must come up.
    if (!options.captureAudio.empty() &&
        !m.device<Mixer>().startCapture(options.captureAudio, error))
        return false;
    return true;
}

}  // namespace vpc
