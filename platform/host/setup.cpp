#include "platform/host/setup.h"

#include "platform/dos/dos.h"
#include "platform/host/headless/frame_capture.h"
#include "platform/host/headless/script.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"
#include "platform/vga/vga.h"

namespace vpc {

bool setUpMachine(Machine &m, const HostOptions &options, std::string &error) {
    // Each module adds its set-up call here, in the order devices must come up.
    if (!setUpDrives(m, options, error)) return false;
    m.device<Vga>();
    if (!setUpFrameCapture(m, options, error)) return false;
    if (!options.captureAudio.empty() &&
        !m.device<Mixer>().startCapture(options.captureAudio, error))
        return false;
    // The input script comes last: actions it names may be registered above.
    if (!setUpInputScript(m, options, error)) return false;
    return true;
}

}  // namespace vpc
