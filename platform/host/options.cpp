#include "platform/host/options.h"

#include <cctype>
#include <charconv>
#include <filesystem>

namespace vpc {
namespace {

HostOptions g_options;

bool parseInt(const std::string &s, std::int64_t &out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Takes a trailing ":ro" or ":rw" off `s`.
void takeAccessSuffix(std::string &s, DriveMapping &d) {
    if (d.readOnly || s.size() < 3) return;
    const std::string tail = s.substr(s.size() - 3);
    if (tail != ":ro" && tail != ":rw") return;
    d.readOnly = tail == ":ro";
    s.resize(s.size() - 3);
}

// --drive=L:FOLDER[,FOLDER...][@LABEL][:ro|:rw]
bool parseDrive(const std::string &v, DriveMapping &d, std::string &err) {
    if (v.size() < 3 || !std::isalpha(static_cast<unsigned char>(v[0])) || v[1] != ':') {
        err = "--drive expects L:FOLDER[@LABEL][:ro|:rw], got '" + v + "'";
        return false;
    }
    d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    std::string rest = v.substr(2);
    takeAccessSuffix(rest, d);
    auto at = rest.rfind('@');
    if (at != std::string::npos) {
        d.label = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    takeAccessSuffix(rest, d);
    if (rest.empty()) {
        err = "--drive names no folder in '" + v + "'";
        return false;
    }
    d.folders = split(rest, ',');
    for (auto &f : d.folders)
        if (f.empty()) {
            err = "--drive has an empty folder name in '" + v + "'";
            return false;
        }
    return true;
}

}  // namespace

ParsedCommandLine parseHostOptions(int argc, char **argv) {
    ParsedCommandLine out;
    out.gameArgs.push_back(argc > 0 ? argv[0] : "");
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a.rfind("--", 0) != 0) break;
        std::string name = a.substr(2), value;
        bool hasValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        auto need = [&]() {
            if (!hasValue) out.error = "--" + name + " needs a value (--" + name + "=...)";
            return hasValue;
        };
        HostOptions &o = out.options;
        std::int64_t n = 0;
        if (name == "headless") {
            o.headless = true;
        } else if (name == "help") {
            o.help = true;
        } else if (name == "fullscreen") {
            o.fullscreen = true;
        } else if (name == "no-mouse") {
            o.mouse = false;
        } else if (name == "window") {
            o.window = true;
        } else if (name == "exit-on-end") {
            o.exitOnEnd = true;
        } else if (name == "exit-status") {
            o.exitStatus = true;
        } else if (name == "no-pause-on-focus-loss") {
            o.pauseOnFocusLoss = false;
        } else if (name == "screenshot") {
            if (!need()) break;
            if (value != "raw" && value != "aspect") {
                out.error = "--screenshot expects aspect or raw, got '" + value + "'";
                break;
            }
            o.rawScreenshots = value == "raw";
        } else if (name == "drive") {
            if (!need()) break;
            DriveMapping d;
            if (!parseDrive(value, d, out.error)) break;
            o.drives.push_back(d);
        } else if (name == "machine") {
            if (!need()) break;
            o.machineFile = value;
        } else if (name == "build") {
            if (!need()) break;
            if (value == "4.31") {
                o.build = 431;
            } else if (value == "4.32") {
                o.build = 432;
            } else {
                out.error = "--build expects 4.31 or 4.32, got '" + value + "'";
                break;
            }
        } else if (name == "max-ticks") {
            if (!need()) break;
            if (!parseInt(value, n) || n < 0) {
                out.error = "--max-ticks expects a number of ticks, got '" + value + "'";
                break;
            }
            o.maxTicks = n;
        } else if (name == "script") {
            if (!need()) break;
            o.scriptFile = value;
        } else if (name == "disc-scripts") {
            if (!need()) break;
            o.discScripts.clear();
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = value.find(',', start);
                o.discScripts.push_back(value.substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (name == "start-dir") {
            if (!need()) break;
            if (value.size() < 2 || value[1] != ':' ||
                !std::isalpha(static_cast<unsigned char>(value[0]))) {
                out.error =
                    "--start-dir expects a drive and directory such as D:\\, got '" + value + "'";
                break;
            }
            o.startDir = value;
        } else if (name == "capture-frames") {
            if (!need()) break;
            o.captureFrames = value;
        } else if (name == "frame-hashes") {
            if (!need()) break;
            o.frameHashes = value;
        } else if (name == "capture-audio") {
            if (!need()) break;
            o.captureAudio = value;
        } else if (name == "scale") {
            if (!need()) break;
            if (value != "sharp" && value != "smooth" && value != "integer") {
                out.error = "--scale expects sharp, smooth or integer, got '" + value + "'";
                break;
            }
            o.scale = value;
        } else if (name == "record") {
            if (!need()) break;
            o.record = value;
        } else if (name == "record-size") {
            if (!need()) break;
            if (value != "aspect" && value != "raw") {
                out.error = "--record-size expects aspect or raw, got '" + value + "'";
                break;
            }
            o.recordRaw = value == "raw";
        } else if (name == "record-codec") {
            if (!need()) break;
            if (value != "ffv1" && value != "h264") {
                out.error = "--record-codec expects ffv1 or h264, got '" + value + "'";
                break;
            }
            o.recordCodec = value;
        } else if (name == "soundfont") {
            if (!need()) break;
            o.soundFont = value;
        } else {
            out.error = "unknown host option --" + name + " (see --help)";
            break;
        }
    }
    if (out.error.empty() && out.options.window && out.options.headless)
        out.error = "--window and --headless ask for opposite things";
    for (; i < argc; ++i) out.gameArgs.push_back(argv[i]);
    return out;
}

std::string hostOptionsHelp(const std::string &program) {
    return "Usage: " + program +
           " [HOST OPTIONS] [PROGRAM ARGUMENTS]\n"
           "Host options (they come first and are not passed to the program):\n"
           "  --drive=L:FOLDER[,FOLDER...][@LABEL][:ro|:rw]  map drive L: to a host folder (a\n"
           "                                disc set when several folders are given); the volume\n"
           "                                label defaults to the folder's name in upper case;\n"
           "                                the CD-ROM drives (D: unless the machine profile says\n"
           "                                otherwise) and every disc set are read-only,\n"
           "                                other drives writable, unless :ro or :rw says\n"
           "                                so; a disc may also be a CD-ROM image (.iso, or a\n"
           "                                .cue with its .bin): read-only, with its own label\n"
           "  --machine=FILE                the machine profile (see docs/machine-profile.md)\n"
           "  --headless                    no window: run as fast as the CPU allows\n"
           "  --window                      a window or nothing: without a display, exit status 2\n"
           "  --exit-on-end                 the window closes as the program ends (by default\n"
           "                                it keeps the last screen until a key or a click)\n"
           "  --exit-status                 exit status 0 for an orderly end, 1 for a fatal\n"
           "                                message (off: the program's own exit code)\n"
           "  --build=4.31|4.32             the player build to behave as (default 4.32)\n"
           "  --max-ticks=N                 stop after N ticks (1/60 s) of virtual time\n"
           "  --script=FILE                 scripted input (see docs/input-script.md)\n"
           "  --disc-scripts=F1,F2,...      qvxrun: an input script per disc, each started when\n"
           "                                its disc's batch file runs (ticks counted from then);\n"
           "                                a scripted disc needs no key at the disc change\n"
           "  --start-dir=L:\\PATH           the DOS drive and directory the program starts in\n"
           "                                (default C:\\)\n"
           "  --capture-frames=DIR          write a PNG each time the picture changes\n"
           "  --frame-hashes=FILE           write the tick and a hash of each new picture\n"
           "  --capture-audio=FILE.wav      write the mixed sound as a WAV file\n"
           "  --record=FILE.mkv|FILE.mp4    record the picture and the sound into a video file\n"
           "                                (see docs/desktop.md)\n"
           "  --record-size=aspect|raw      4:3 at 1280x960 (default) or the frame buffer's size\n"
           "  --record-codec=ffv1|h264      lossless FFV1 with FLAC (default for .mkv) or H.264\n"
           "                                (the only choice for .mp4, with AAC sound)\n"
           "  --soundfont=FILE              SoundFont for the General-MIDI synth\n"
           "  --fullscreen                  start in fullscreen (desktop host; Alt+Enter or F11)\n"
           "  --no-pause-on-focus-loss      keep running when the window loses the focus\n"
           "  --screenshot=aspect|raw       F12 saves the picture as seen (default) or the\n"
           "                                frame buffer as it is\n"
           "  --no-mouse                    the machine has no mouse (and no mouse driver)\n"
           "  --scale=sharp|smooth|integer  picture scaling in the window (default: the\n"
           "                                settings file's, else sharp)\n"
           "  --help                        this text\n"
           "C: is the current folder unless --drive=C:... maps it elsewhere.\n";
}

const HostOptions &hostOptions() {
    return g_options;
}
void setHostOptions(const HostOptions &o) {
    g_options = o;
}

}  // namespace vpc
