// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/options.h"

#include <cctype>
#include <charconv>
#include <filesystem>

namespace vpc {
namespace {

// True only when the whole string is one decimal number: "12x" stops at the x, so p is not at the
// end. Empty text, a leading space or plus sign, and a number too big for 64 bits are refused as
// well. `out` may already hold 12 after "12x", so use it only when this returns true.
bool parseInt(const std::string &s, std::int64_t &out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Gives one part more than there are separators and keeps the empty ones: "a,,b" is "a", "", "b",
// and an empty string is one empty part. The result therefore has at least one element, and
// callers decide what an empty part means.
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
    // The last part has no separator behind it, so it is added here, even when empty: "a," ends in
    // "".
    parts.push_back(cur);
    return parts;
}

// Takes a trailing ":ro" or ":rw" off `s`.
void takeAccessSuffix(std::string &s, DriveMapping &d) {
    // readOnly is tested for having been set, not for being true: a ":rw" already taken counts
    // too. parseDrive calls this twice, and the second call must not take another suffix.
    if (d.readOnly || s.size() < 3) return;
    const std::string tail = s.substr(s.size() - 3);
    if (tail != ":ro" && tail != ":rw") return;
    // ":rw" stores false, which differs from unset: only an unset value leaves the choice to the
    // drive's default.
    d.readOnly = tail == ":ro";
    s.resize(s.size() - 3);
}

// --drive=L:FOLDER[,FOLDER...][@LABEL][:ro|:rw]
bool parseDrive(const std::string &v, DriveMapping &d, std::string &err) {
    // The shortest mapping is a letter, a colon and one more character. The cast matters because
    // isalpha is undefined for a negative char, which a non-ASCII byte can be.
    if (v.size() < 3 || !std::isalpha(static_cast<unsigned char>(v[0])) || v[1] != ':') {
        err = "--drive expects L:FOLDER[@LABEL][:ro|:rw], got '" + v + "'";
        return false;
    }
    d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    std::string rest = v.substr(2);
    // The suffix goes first so that it does not end up in the label: "D:/cd@DISC:ro" becomes
    // "/cd@DISC" here, and the label is then DISC.
    takeAccessSuffix(rest, d);
    // The last @ starts the label, so earlier ones stay in the folder's name: "/a@b@CD" is the
    // folder "/a@b" with the label CD.
    auto at = rest.rfind('@');
    if (at != std::string::npos) {
        d.label = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    // With the label cut off, a suffix written in front of it is at the end now, as in
    // "D:/cd:ro@DISC". If the first call found one, this call changes nothing.
    takeAccessSuffix(rest, d);
    // The length check above cannot catch this: "D::ro" and "D:@X" are long enough, but nothing is
    // left once suffix and label are gone.
    if (rest.empty()) {
        err = "--drive names no folder in '" + v + "'";
        return false;
    }
    // The label and the access mode were taken off before the split, so they hold for the whole
    // disc set and not for its last folder alone.
    d.folders = split(rest, ',');
    for (auto &f : d.folders)
        if (f.empty()) {
            err = "--drive has an empty folder name in '" + v + "'";
            return false;
        }
    return true;
}

// An option whose value is kept as given, and a switch.
template <std::string HostOptions::*field>
bool setText(HostOptions &o, const std::string &value, std::string &) {
    // The field is a template argument, so each instantiation is a plain function that fits the
    // table's `set` pointer. A repeated option overwrites the earlier value.
    o.*field = value;
    return true;
}
// `to` is what the switch's presence means. Fields that start out true, such as mouse, are cleared
// by their option (--no-mouse).
template <bool HostOptions::*field, bool to>
bool setFlag(HostOptions &o, const std::string &, std::string &) {
    o.*field = to;
    return true;
}

// --disc-scripts=F1,F2,...: an empty name leaves its disc unscripted.
bool setDiscScripts(HostOptions &o, const std::string &value, std::string &) {
    // Positions count: "a,,c" keeps three entries, so c still belongs to the third disc.
    o.discScripts = split(value, ',');
    return true;
}

// Every host option: its name, the placeholder of its value (none for a
// switch), what --help says of it and how it sets the options. --help, the
// bash completion and the man pages' check are all made from this table.
const HostOptionSpec kHostOptions[] = {
    {"drive", "L:FOLDER[,FOLDER...][@LABEL][:ro|:rw]", HostOptionValue::Folder,
     "map drive L: to a host folder (a disc set when\n"
     "several folders are given); the volume label defaults\n"
     "to the folder's name in upper case; the CD-ROM drives\n"
     "(D: unless the machine profile says otherwise) and\n"
     "every disc set are read-only, other drives writable,\n"
     "unless :ro or :rw says so; a disc may also be a CD-ROM\n"
     "image (.iso, or a .cue with its .bin): read-only, with\n"
     "its own label (LABEL when its own is blank)",
     [](HostOptions &o, const std::string &v, std::string &err) {
         // Parsed into a local first, so a refused mapping leaves o.drives as it was. Each --drive
         // adds an entry, and a letter given twice gives two.
         DriveMapping d;
         if (!parseDrive(v, d, err)) return false;
         o.drives.push_back(d);
         return true;
     }},
    {"machine", "FILE", HostOptionValue::File, "the machine profile (see qvx-machine(5))",
     setText<&HostOptions::machineFile>},
    {"headless", "", HostOptionValue::None, "no window: run as fast as the CPU allows",
     setFlag<&HostOptions::headless, true>},
    {"window", "", HostOptionValue::None, "a window or nothing: without a display, exit status 2",
     setFlag<&HostOptions::window, true>},
    {"exit-on-end", "", HostOptionValue::None,
     "the window closes as the program ends (by default\n"
     "it keeps the last screen until a key or a click)",
     setFlag<&HostOptions::exitOnEnd, true>},
    {"exit-status", "", HostOptionValue::None,
     "exit status 0 for an orderly end, 1 for a fatal\n"
     "message (off: the program's own exit code)",
     setFlag<&HostOptions::exitStatus, true>},
    {"build", "4.31|4.32", HostOptionValue::Words, "the player build to behave as (default 4.32)",
     [](HostOptions &o, const std::string &v, std::string &err) {
         if (v == "4.31" || v == "4.32") {
             o.build = v == "4.31" ? 431 : 432;
             return true;
         }
         err = "--build expects 4.31 or 4.32, got '" + v + "'";
         return false;
     }},
    {"max-ticks", "N", HostOptionValue::Number, "stop after N ticks (1/60 s) of virtual time",
     [](HostOptions &o, const std::string &v, std::string &err) {
         // Zero is accepted. As maxTicks is optional, a limit of 0 stays distinct from no limit
         // given. At 60 ticks a second, 3600 is one minute.
         std::int64_t n = 0;
         if (!parseInt(v, n) || n < 0) {
             err = "--max-ticks expects a number of ticks, got '" + v + "'";
             return false;
         }
         o.maxTicks = n;
         return true;
     }},
    {"script", "FILE", HostOptionValue::File, "scripted input (see qvx-input-script(5))",
     setText<&HostOptions::scriptFile>},
    {"disc-scripts", "F1,F2,...", HostOptionValue::File,
     "qvxrun: an input script per disc, each started when\n"
     "its disc's batch file runs (ticks counted from then);\n"
     "a scripted disc needs no key at the disc change",
     setDiscScripts},
    {"start-dir", "L:\\PATH", HostOptionValue::Number,
     "the DOS drive and directory the program starts in\n"
     "(default: the drive of the current folder, else C:\\)",
     [](HostOptions &o, const std::string &v, std::string &err) {
         // Only the drive prefix is checked, so "D:" alone passes. The text is kept as typed, with
         // the letter's case unchanged.
         if (v.size() < 2 || v[1] != ':' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
             err = "--start-dir expects a drive and directory such as D:\\, got '" + v + "'";
             return false;
         }
         o.startDir = v;
         return true;
     }},
    {"capture-frames", "DIR", HostOptionValue::Folder, "write a PNG each time the picture changes",
     setText<&HostOptions::captureFrames>},
    {"frame-hashes", "FILE", HostOptionValue::File, "write the tick and a hash of each new picture",
     setText<&HostOptions::frameHashes>},
    {"title-picture", "FILE.png", HostOptionValue::File,
     "save the first picture that stays up for two seconds\n"
     "(the title) as FILE.png; qvx-play's launcher shows it",
     setText<&HostOptions::titlePicture>},
    {"capture-audio", "FILE.wav", HostOptionValue::File, "write the mixed sound as a WAV file",
     setText<&HostOptions::captureAudio>},
    {"record", "FILE.mkv|FILE.mp4", HostOptionValue::File,
     "record the picture and the sound into a video file\n"
     "(see qvxplay(6))",
     setText<&HostOptions::record>},
    {"record-size", "aspect|raw", HostOptionValue::Words,
     "4:3 at 1280x960 (default) or the frame buffer's size",
     [](HostOptions &o, const std::string &v, std::string &err) {
         if (v != "aspect" && v != "raw") {
             err = "--record-size expects aspect or raw, got '" + v + "'";
             return false;
         }
         // Assigned for both words, so a later "aspect" undoes an earlier "raw".
         o.recordRaw = v == "raw";
         return true;
     }},
    {"record-codec", "ffv1|h264", HostOptionValue::Words,
     "lossless FFV1 with FLAC (default for .mkv) or H.264\n"
     "(the only choice for .mp4, with AAC sound)",
     [](HostOptions &o, const std::string &v, std::string &err) {
         if (v != "ffv1" && v != "h264") {
             err = "--record-codec expects ffv1 or h264, got '" + v + "'";
             return false;
         }
         o.recordCodec = v;
         return true;
     }},
    {"console", "raw|text", HostOptionValue::Words,
     "the DOS console on standard output: its bytes as\n"
     "written, or code page 437 as UTF-8 text with control\n"
     "bytes shown (default: text to a terminal, else raw)",
     [](HostOptions &o, const std::string &v, std::string &err) {
         if (v != "raw" && v != "text") {
             err = "--console expects raw or text, got '" + v + "'";
             return false;
         }
         o.console = v;
         return true;
     }},
    {"soundfont", "FILE", HostOptionValue::File, "SoundFont for the General-MIDI synth",
     setText<&HostOptions::soundFont>},
    {"fullscreen", "", HostOptionValue::None,
     "start in fullscreen (desktop host; Alt+Enter or F11)",
     setFlag<&HostOptions::fullscreen, true>},
    {"no-pause-on-focus-loss", "", HostOptionValue::None,
     "keep running when the window loses the focus",
     setFlag<&HostOptions::pauseOnFocusLoss, false>},
    {"screenshot", "aspect|raw|shown", HostOptionValue::Words,
     "F12 saves the picture at 4:3 (default), the\n"
     "frame buffer as it is, or the window's picture\n"
     "as the shader draws it",
     [](HostOptions &o, const std::string &v, std::string &err) {
         if (v != "aspect" && v != "raw" && v != "shown") {
             err = "--screenshot expects aspect, raw or shown, got '" + v + "'";
             return false;
         }
         // Both flags are written each time, so at most one is set however often the option is
         // repeated; "aspect" clears both.
         o.rawScreenshots = v == "raw";
         o.shownScreenshots = v == "shown";
         return true;
     }},
    {"shader", "none|crt|sharp-bilinear", HostOptionValue::Words,
     "draw the window's picture through a shader\n"
     "(OpenGL; default: the settings file's, else none)",
     [](HostOptions &o, const std::string &v, std::string &err) {
         // These words match the names shaderName() gives in settings.h; a new shader has to be
         // added here, in the placeholder and there.
         if (v != "none" && v != "crt" && v != "sharp-bilinear") {
             err = "--shader expects none, crt or sharp-bilinear, got '" + v + "'";
             return false;
         }
         // "none" is stored as a word because an empty string means the option was not given,
         // which leaves the settings file's shader in force.
         o.shader = v;
         return true;
     }},
    {"no-mouse", "", HostOptionValue::None, "the machine has no mouse (and no mouse driver)",
     setFlag<&HostOptions::mouse, false>},
    {"scale", "sharp|smooth|integer", HostOptionValue::Words,
     "picture scaling in the window (default: the\n"
     "settings file's, else sharp)",
     [](HostOptions &o, const std::string &v, std::string &err) {
         if (v != "sharp" && v != "smooth" && v != "integer") {
             err = "--scale expects sharp, smooth or integer, got '" + v + "'";
             return false;
         }
         o.scale = v;
         return true;
     }},
    {"version", "", HostOptionValue::None, "the version of the program",
     setFlag<&HostOptions::version, true>},
    {"help", "", HostOptionValue::None, "this text", setFlag<&HostOptions::help, true>},
};

}  // namespace

// The span refers to the static table, so it stays valid for the whole run and takes its length
// from the array.
std::span<const HostOptionSpec> hostOptionSpecs() {
    return kHostOptions;
}

// Works through the arguments from left to right and stops at the first error, with the options
// set so far left in place. Callers must look at `error` before using the rest. --help and
// --version only set their flags here.
ParsedCommandLine parseHostOptions(int argc, char **argv) {
    ParsedCommandLine out;
    // gameArgs has a first element even when argc is 0, so the program's own arguments start at
    // index 1.
    out.gameArgs.push_back(argc > 0 ? argv[0] : "");
    int i = 1;
    // `i` is declared outside the loop because the copy at the end carries on from where the
    // options stopped.
    for (; i < argc; ++i) {
        std::string a = argv[i];
        // The break skips the loop's own increment, so `i` is moved past the "--" by hand; it is
        // not passed on. "prog --headless -- --help" hands the program "prog" and "--help".
        if (a == "--") {
            ++i;
            break;
        }
        // Anything without two leading dashes ends the host options. In "prog -x --headless" both
        // arguments go to the program.
        if (a.rfind("--", 0) != 0) break;
        std::string name = a.substr(2), value;
        bool hasValue = false;
        // Cut at the first '=', so the value may contain more of them, as in a file name
        // "a=b.wav".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Names must match in full; abbreviations are not known. The search runs on after a match,
        // so names in the table have to be unique.
        const HostOptionSpec *known = nullptr;
        for (const HostOptionSpec &s : kHostOptions)
            if (name == s.name) known = &s;
        if (!known) {
            out.error = "unknown host option --" + name + " (see --help)";
            break;
        }
        // The placeholder's text, not `kind`, decides whether an option takes a value: an empty
        // one marks a switch.
        if (*known->value && !hasValue) {
            // --name VALUE, as well as --name=VALUE.
            if (i + 1 >= argc) {
                out.error =
                    "--" + name + " needs a value (--" + name + "=... or --" + name + " ...)";
                break;
            }
            // The next argument is taken whatever it looks like: "--script --headless" names a
            // script file called "--headless".
            value = argv[++i];
            hasValue = true;
        }
        if (!*known->value && hasValue) {
            out.error = "--" + name + " takes no value, got '" + a + "'";
            break;
        }
        // "--record=" names no file: refused rather than taken as no option.
        if (*known->value && value.empty()) {
            // Reached by --record "" too, as both ways of giving a value meet here.
            out.error = "--" + name + " needs a value, got an empty one";
            break;
        }
        if (!known->set(out.options, value, out.error)) break;
    }
    // Checked after the loop because the two may come in either order. An earlier error keeps its
    // own message.
    if (out.error.empty() && out.options.window && out.options.headless)
        out.error = "--window and --headless ask for opposite things";
    // Runs after an error too, starting with the argument where parsing stopped, so gameArgs is
    // only meaningful when `error` is empty.
    for (; i < argc; ++i) out.gameArgs.push_back(argv[i]);
    return out;
}

std::string hostOptionsHelp(const std::string &program) {
    std::string text = "Usage: " + program +
                       " [HOST OPTIONS] [PROGRAM ARGUMENTS]\n"
                       "Host options (they come first and are not passed to the program):\n";
    // The column where the help text starts. "  --headless" has 12 characters and gets 20 spaces;
    // the --drive heading is longer than 32 and gets two.
    constexpr std::size_t kColumn = 32;
    for (const HostOptionSpec &s : kHostOptions) {
        std::string head = std::string("  --") + s.name + (*s.value ? "=" : "") + s.value;
        // The size is compared first because the subtraction is unsigned and would wrap round for
        // a long heading.
        head += head.size() < kColumn ? std::string(kColumn - head.size(), ' ') : "  ";
        std::string help = s.help;
        std::size_t start = 0;
        for (bool first = true;; first = false) {
            const std::size_t nl = help.find('\n', start);
            // On the last line nl is npos. The length is then far too large, and substr cuts it to
            // the end of the string.
            text +=
                (first ? head : std::string(kColumn, ' ')) + help.substr(start, nl - start) + "\n";
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    return text + "C: is the current folder unless --drive=C:... maps it elsewhere.\n";
}

}  // namespace vpc
