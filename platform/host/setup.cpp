#include "platform/host/setup.h"

#include <cctype>

#include "platform/dos/dos.h"
#include "platform/host/headless/frame_capture.h"
#include "platform/host/headless/script.h"
#include "platform/host/pause_action.h"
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
    if (!options.startDir.empty()) {
        // As a user would type "D:" and "CD \PATH" before starting the program.
        Dos &d = m.device<Dos>();
        const char letter =
            static_cast<char>(std::toupper(static_cast<unsigned char>(options.startDir[0])));
        const std::string path = options.startDir.substr(2);
        if (d.setCurrentDrive(letter) != 0 || (!path.empty() && d.chdir(path) != 0)) {
            error = "--start-dir=" + options.startDir + ": no such drive or directory";
            return false;
        }
    }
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
    registerPauseScriptAction();
    if (!setUpInputScript(m, options, error)) return false;
    return true;
}

}  // namespace vpc
