#include "platform/host/setup.h"

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/host/headless/frame_capture.h"
#include "platform/host/headless/script.h"
#include "platform/host/quick_save.h"
#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/midi/midi_kit.h"
#include "platform/soundkit/mixer.h"
#include "platform/vga/vga.h"

namespace vpc {

namespace fs = std::filesystem;

bool setUpDrives(Machine &m, const HostOptions &options, std::string &error) {
    Dos &d = m.device<Dos>();
    bool haveC = false;
    for (const DriveMapping &map : options.drives) {
        if (map.folders.empty()) {
            error = std::string("--drive=") + map.letter + ": names no folder";
            return false;
        }
        std::vector<fs::path> folders(map.folders.begin(), map.folders.end());
        std::string label;
        if (map.label) {
            label = *map.label;
        } else {
            fs::path f = fs::path(map.folders.front()).lexically_normal();
            std::string name = f.filename().string();
            if (name.empty()) name = f.parent_path().filename().string();
            if (name.empty() || name == "." || name == "..") {
                std::error_code ec;
                name = fs::absolute(f, ec).lexically_normal().parent_path().filename().string();
            }
            label = upperCase(name);
        }
        d.mount(map.letter, folders, label);
        if (map.letter == 'C') haveC = true;
    }
    if (!haveC) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        d.mount('C', {cwd}, upperCase(cwd.filename().string()));
    }
    d.setCurrentDrive('C');
    return true;
}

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
    if (!options.soundFont.empty()) m.device<MidiKit>().setSoundFont(options.soundFont);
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
