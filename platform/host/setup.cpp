#include "platform/host/setup.h"

#include "platform/dos/dos.h"
#include "platform/host/headless/frame_capture.h"
#include "platform/host/headless/script.h"
#include "platform/host/quick_save.h"
#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"
#include "platform/vga/vga.h"

namespace vpc {

bool setUpMachine(Machine &m, const HostOptions &options, std::string &error) {
    // Each module adds its set-up call here, in the order devices must come up.
    if (!setUpDrives(m, options, error)) return false;
    m.device<Vga>();
    m.device<KeyboardController>();
    m.device<MouseDriver>().setInstalled(options.mouse);
    m.device<GamePort>();
    if (!setUpFrameCapture(m, options, error)) return false;
    if (!options.captureAudio.empty() &&
        !m.device<Mixer>().startCapture(options.captureAudio, error))
        return false;
    // The input script comes last: actions it names may be registered above.
    registerQuickSaveScriptActions();
    if (!setUpInputScript(m, options, error)) return false;
    return true;
}

}  // namespace vpc
