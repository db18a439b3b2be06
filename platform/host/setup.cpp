// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/setup.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/host/headless/frame_capture.h"
#include "platform/host/headless/script.h"
#include "platform/host/pause_action.h"
#include "platform/host/quick_save.h"
#include "platform/host/record/recorder.h"
#include "platform/host/title_picture.h"
#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/midi/midi_kit.h"
#include "platform/soundkit/mixer.h"
#include "platform/vga/vga.h"

namespace vpc {

namespace {

// The drive whose folder is the host's current folder, or holds it, becomes
// the current drive, in the directory that folder stands for: started in a
// disc's folder, a program starts on that disc, as after typing "D:". The
// innermost folder wins; C: keeps its place on a tie.
void startInCurrentFolder(Dos &d) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
    if (ec) return;
    char best = 0;
    std::size_t bestDepth = 0;
    fs::path bestRest;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!d.mounted(letter)) continue;
        const fs::path folder = fs::weakly_canonical(d.driveFolder(letter), ec);
        if (ec || folder.empty()) continue;
        const fs::path rest = here.lexically_relative(folder);
        if (rest.empty() || *rest.begin() == "..") continue;
        const std::size_t depth =
            static_cast<std::size_t>(std::distance(folder.begin(), folder.end()));
        if (best == 0 || depth > bestDepth || (depth == bestDepth && letter == 'C')) {
            best = letter;
            bestDepth = depth;
            bestRest = rest;
        }
    }
    if (best == 0 || d.setCurrentDrive(best) != 0) return;
    std::string dir;
    for (const fs::path &part : bestRest)
        if (part != ".") dir += "\\" + part.string();
    if (!dir.empty() && d.chdir(dir) != 0) d.chdir("\\");
}

}  // namespace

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
            // The first folder names the drive; images have labels of their own.
            std::string first = map.folders.front();
            for (const std::string &name : map.folders) {
                std::error_code ec;
                if (!isDiscImageName(name) || fs::is_directory(name, ec)) {
                    first = name;
                    break;
                }
            }
            fs::path f = fs::path(first).lexically_normal();
            std::string name = f.filename().string();
            if (name.empty()) name = f.parent_path().filename().string();
            if (name.empty() || name == "." || name == "..") {
                std::error_code ec;
                name = fs::absolute(f, ec).lexically_normal().parent_path().filename().string();
            }
            label = upperCase(name);
        }
        d.mount(map.letter, folders, label, map.label.has_value());
        if (map.readOnly) d.setReadOnly(map.letter, *map.readOnly);
        // An image that cannot be read is a disc that is not ready; the
        // user hears why once, here.
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (std::string why = d.discError(map.letter, i); !why.empty())
                std::fprintf(stderr, "qvx: drive %c: disc %zu: %s\n", map.letter, i + 1,
                             why.c_str());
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
    if (options.startDir.empty()) {
        startInCurrentFolder(m.device<Dos>());
    } else {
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
    if (options.midiSynth == "fm") m.device<MidiKit>().forceSynth(MidiKit::Synth::Fm);
    if (options.midiSynth == "gm") m.device<MidiKit>().forceSynth(MidiKit::Synth::GeneralMidi);
    if (!setUpFrameCapture(m, options, error)) return false;
    watchForTitlePicture(m, options.titlePicture);
    if (!options.captureAudio.empty() &&
        !m.device<Mixer>().startCapture(options.captureAudio, error))
        return false;
    if (!options.record.empty()) {
        RecordOptions r;
        r.path = options.record;
        r.raw = options.recordRaw;
        r.codec = options.recordCodec == "h264" ||
                          (options.recordCodec.empty() && options.record.ends_with(".mp4"))
                      ? VideoCodec::H264
                      : VideoCodec::Ffv1;
        r.dropWhenBusy = m.host().realTime();
        // A recording that cannot be made is reported; the program runs all the same.
        if (std::string why; !m.device<Recorder>().start(r, why))
            std::fprintf(stderr, "qvx: cannot record: %s\n", why.c_str());
    }
    // The input script comes last: actions it names may be registered above.
    registerQuickSaveScriptActions();
    registerPauseScriptAction();
    if (!setUpInputScript(m, options, error)) return false;
    return true;
}

}  // namespace vpc
