// SPDX-License-Identifier: GPL-3.0-or-later
// Host options: the long options (--name[=value]) that come before a program's
// own arguments. The host layer consumes them; the game never sees them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vpc {

struct DriveMapping {
    char letter = 0;  // 'A'..'Z'
    std::vector<std::string>
        folders;  // a disc set: the first is mounted, the others follow on disc changes
    std::optional<std::string> label;  // volume label; defaults to the folder's name in upper case
    std::optional<bool> readOnly;  // :ro / :rw; by default a CD-ROM drive or disc set is read-only
};

struct HostOptions {
    std::vector<DriveMapping> drives;
    std::string machineFile;  // --machine=FILE
    bool headless = false;    // --headless
    bool help = false;        // --help
    bool version = false;     // --version
    int build = 432;          // --build=4.31|4.32, as 431 or 432
    std::optional<std::int64_t> maxTicks;
    std::string scriptFile;                // --script=FILE
    std::vector<std::string> discScripts;  // --disc-scripts=FILE1,FILE2,...: qvxrun, one per disc
    std::string startDir;                  // --start-dir=L:\PATH: current drive and directory
    std::string captureFrames;             // --capture-frames=DIR
    std::string titlePicture;              // --title-picture=FILE.png
    std::string frameHashes;               // --frame-hashes=FILE
    std::string captureAudio;              // --capture-audio=FILE.wav
    std::string soundFont;                 // --soundfont=FILE
    // The synth the sound card's MIDI plays through, whatever the program
    // chose: "fm", "gm", or empty for the program's choice (desktop settings).
    std::string midiSynth;
    bool fullscreen = false;        // --fullscreen
    bool mouse = true;              // --no-mouse: no mouse driver installed
    std::string scale;              // --scale=sharp|smooth|integer; empty: not given
    std::string record;             // --record=FILE.mkv|FILE.mp4
    bool recordRaw = false;         // --record-size=raw (default aspect)
    std::string recordCodec;        // --record-codec=ffv1|h264 (default by file type)
    std::string console;            // --console=raw|text (default: text to a terminal)
    bool window = false;            // --window: a window or nothing (exit status 2)
    bool exitOnEnd = false;         // --exit-on-end: the window closes with the program
    bool exitStatus = false;        // --exit-status: 0 orderly end, 1 fatal message
    bool pauseOnFocusLoss = true;   // --no-pause-on-focus-loss
    bool rawScreenshots = false;    // --screenshot=raw|aspect|shown
    bool shownScreenshots = false;  // --screenshot=shown: through the shader, as in the window
    std::string shader;             // --shader=none|crt|sharp-bilinear; empty: not given
    std::string program;            // the program's name, set by the runner
};

struct ParsedCommandLine {
    HostOptions options;
    std::vector<std::string> gameArgs;  // argv[0] first, then the game's own arguments
    std::string error;                  // non-empty when an option was not understood
};

// What a host option's value is, for completion.
enum class HostOptionValue { None, File, Folder, Number, Words };

struct HostOptionSpec {
    const char *name;   // without the leading "--"
    const char *value;  // its placeholder in --help ("" for a switch); "A|B" lists the words
    HostOptionValue kind;
    const char *help;  // lines separated by '\n'
    bool (*set)(HostOptions &o, const std::string &value, std::string &error);
};

// The table parseHostOptions works from, in --help order.
std::span<const HostOptionSpec> hostOptionSpecs();

ParsedCommandLine parseHostOptions(int argc, char **argv);
std::string hostOptionsHelp(const std::string &program);

class Machine;
// Mounts the drives the options name (C: is the host's current folder unless
// mapped). Called by the machine set-up (setup.cpp).
bool setUpDrives(Machine &m, const HostOptions &options, std::string &error);

// The options of the current machine's program (run_options.cpp). Each
// machine keeps its own: setting them on one is never seen by another. With
// no machine current they are the options the next machine starts with
// (defaults until set), which is how a runner hands a program its options
// before its machine exists.
const HostOptions &hostOptions();
void setHostOptions(const HostOptions &o);

}  // namespace vpc
