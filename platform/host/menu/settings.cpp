// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/host/options.h"
#include "platform/machine/atomic_file.h"
#include "platform/machine/text_file.h"

namespace vpc {
namespace {

// Reads, writes and edits the player's settings file, a text of [section] headers and name = value
// lines. Parsing starts from the defaults, and a bad line adds a warning instead of stopping it.
// Writing goes two ways: formatSettings spells out a whole new file, while updateSettingsText
// compares two sets of settings and touches only the lines that differ, so the player's comments
// and order stay. Command-line options are laid over the file's settings for a run, and
// settingsToKeep takes them out again before saving.
std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The whole text must be a number from lo to hi, both included: "80" passes, while "80%", " 80"
// and "+80" do not. out is written only on success, so a bad value leaves the setting as it was.
bool parseInt(const std::string &v, int lo, int hi, int &out) {
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || n < lo || n > hi) return false;
    out = n;
    return true;
}

bool parseBool(const std::string &v, bool &out) {
    const std::string l = lower(v);
    if (l == "on" || l == "true" || l == "yes" || l == "1") {
        out = true;
        return true;
    }
    if (l == "off" || l == "false" || l == "no" || l == "0") {
        out = false;
        return true;
    }
    return false;
}

const char *onOff(bool b) {
    return b ? "on" : "off";
}

}  // namespace

// The spelling here must stay the one parseSettings accepts, or a file written by formatSettings
// would draw a warning when read back.
std::string_view synthName(MusicSynth s) {
    switch (s) {
        case MusicSynth::Fm:
            return "fm";
        case MusicSynth::GeneralMidi:
            return "gm";
        case MusicSynth::AsInstalled:
            break;
    }
    return "installed";
}

std::string_view scalingName(Scaling s) {
    switch (s) {
        case Scaling::Sharp:
            return "sharp";
        case Scaling::Integer:
            return "integer";
        case Scaling::Smooth:
            return "smooth";
    }
    return "sharp";
}

std::string_view shaderName(Shader s) {
    switch (s) {
        case Shader::Crt:
            return "crt";
        case Shader::SharpBilinear:
            return "sharp-bilinear";
        case Shader::None:
            break;
    }
    return "none";
}

// Goes through shaderName, so the spellings live in one place; a new shader must join this list to
// be found. An empty or unknown name gives nothing.
std::optional<Shader> shaderByName(std::string_view name) {
    for (Shader s : {Shader::None, Shader::Crt, Shader::SharpBilinear})
        if (lower(std::string(name)) == shaderName(s)) return s;
    return std::nullopt;
}

// A variable that is set but empty counts as unset. With neither, the path is empty: loading then
// gives the defaults, and writing reports an error.
std::filesystem::path settingsPath() {
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x) / "qvx" / "qvx.ini";
    if (const char *h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".config" / "qvx" / "qvx.ini";
    return {};
}

// Outside [keys], when a key comes twice the last good value wins. The line number in a warning
// starts at 1 and counts blank and comment lines too.
Settings parseSettings(std::string_view text, std::vector<std::string> &warnings) {
    Settings s;
    std::string section;
    std::istringstream in{std::string(text)};
    std::string raw;
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        auto warn = [&](const std::string &why) {
            warnings.push_back("line " + std::to_string(lineNo) + ": " + why);
        };
        if (line.front() == '[') {
            const auto close = line.find(']');
            const std::string rest =
                close == std::string::npos ? std::string() : trim(line.substr(close + 1));
            if (close == std::string::npos || (!rest.empty() && rest[0] != '#')) {
                warn("a section name ends with ']'");
                continue;
            }
            section = lower(trim(std::string_view(line).substr(1, close - 1)));
            // The name is kept even when unknown, so the entries below it are skipped instead of
            // landing in the section before.
            if (section != "sound" && section != "window" && section != "saves" &&
                section != "keys")
                warn("unknown section [" + section + "]");
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            warn("expected name = value");
            continue;
        }
        const std::string key = lower(trim(std::string_view(line).substr(0, eq)));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        // A comment may follow a value after white space.
        for (std::size_t h = value.find('#'); h != std::string::npos; h = value.find('#', h + 1))
            if (h > 0 && std::isspace(static_cast<unsigned char>(value[h - 1]))) {
                // "80 # loud" becomes "80", while the '#' in "my#font.sf2" has no space before it
                // and stays.
                value = trim(std::string_view(value).substr(0, h));
                break;
            }
        bool ok = true;
        if (section == "sound") {
            if (key == "master")
                ok = parseInt(value, 0, 100, s.masterVolume);
            else if (key == "music")
                ok = parseInt(value, 0, 100, s.musicVolume);
            else if (key == "effects")
                ok = parseInt(value, 0, 100, s.effectsVolume);
            else if (key == "mute")
                ok = parseBool(value, s.mute);
            else if (key == "synth") {
                const std::string v = lower(value);
                if (v == "installed")
                    s.synth = MusicSynth::AsInstalled;
                else if (v == "fm")
                    s.synth = MusicSynth::Fm;
                else if (v == "gm")
                    s.synth = MusicSynth::GeneralMidi;
                else
                    ok = false;
            } else if (key == "soundfont")
                s.soundFont = value;
            else {
                warn("unknown entry '" + key + "' in [sound]");
                continue;
            }
        } else if (section == "window") {
            if (key == "scaling") {
                const std::string v = lower(value);
                if (v == "sharp")
                    s.scaling = Scaling::Sharp;
                else if (v == "smooth")
                    s.scaling = Scaling::Smooth;
                else if (v == "integer")
                    s.scaling = Scaling::Integer;
                else
                    ok = false;
            } else if (key == "shader") {
                if (auto sh = shaderByName(value))
                    s.shader = *sh;
                else
                    ok = false;
            } else if (key == "aspect")
                ok = parseBool(value, s.aspectCorrection);
            else if (key == "fullscreen")
                ok = parseBool(value, s.fullscreen);
            else if (key == "pause-on-focus-loss")
                ok = parseBool(value, s.pauseOnFocusLoss);
            else if (key == "messages")
                ok = parseBool(value, s.messages);
            else if (key == "size") {
                // Both numbers must pass before either is stored, so a half-bad size changes
                // nothing: "640x480" sets both, while "640x100" is refused because the height is
                // under 200. Spaces around the x are refused too.
                const auto x = value.find('x');
                int w = 0, h = 0;
                ok = x != std::string::npos && parseInt(value.substr(0, x), 320, 16384, w) &&
                     parseInt(value.substr(x + 1), 200, 16384, h);
                if (ok) {
                    s.windowWidth = w;
                    s.windowHeight = h;
                }
            } else {
                warn("unknown entry '" + key + "' in [window]");
                continue;
            }
        } else if (section == "saves") {
            if (key == "quick-slot")
                ok = parseInt(value, 1, 9, s.quickSlot);
            else {
                warn("unknown entry '" + key + "' in [saves]");
                continue;
            }
        } else if (section == "keys") {
            std::string error;
            if (!s.keys.bind(key, value, error)) warn(error);
            continue;
        } else {
            // Under an unknown section nothing is said here, as its header has already had a
            // warning.
            if (section.empty()) warn("entry outside a section");
            continue;
        }
        if (!ok) warn("'" + value + "' is not a value " + key + " takes");
    }
    return s;
}

// entriesOf splits this text again at " = ", so a change of layout here must suit it as well as
// parseSettings. The size line is left out while no width is set; the sound font's line is written
// even when it is empty.
std::string formatSettings(const Settings &s) {
    std::ostringstream o;
    o << "# QVX desktop host settings (see qvx-settings(5)). The menu (F10) writes this file.\n"
      << "\n[sound]\n"
      << "master = " << s.masterVolume << "\n"
      << "music = " << s.musicVolume << "\n"
      << "effects = " << s.effectsVolume << "\n"
      << "mute = " << onOff(s.mute) << "\n"
      << "synth = " << synthName(s.synth) << "\n"
      << "soundfont = " << s.soundFont << "\n"
      << "\n[window]\n"
      << "scaling = " << scalingName(s.scaling) << "\n"
      << "shader = " << shaderName(s.shader) << "\n"
      << "aspect = " << onOff(s.aspectCorrection) << "\n"
      << "fullscreen = " << onOff(s.fullscreen) << "\n"
      << "pause-on-focus-loss = " << onOff(s.pauseOnFocusLoss) << "\n"
      << "messages = " << onOff(s.messages) << "\n"
      << (s.windowWidth > 0 ? "size = " + std::to_string(s.windowWidth) + "x" +
                                  std::to_string(s.windowHeight) + "\n"
                            : std::string())
      << "\n[saves]\n"
      << "quick-slot = " << s.quickSlot << "\n"
      << "\n[keys]\n";
    for (const auto &[source, target] : s.keys.bindings()) o << source << " = " << target << "\n";
    return o.str();
}

SettingsFile loadSettingsFile(const std::filesystem::path &path,
                              std::vector<std::string> &warnings) {
    SettingsFile f;
    std::error_code ec;
    // symlink_status does not follow a link, so one whose target is gone counts as present and
    // goes on to the reader instead of passing for a missing file. No file at all gives the
    // defaults without a warning.
    if (path.empty() ||
        std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
        return f;
    std::string error;
    if (!readRegularTextFile(path.string(), "a settings file", f.text, error)) {
        f.text.clear();
        // Sets this case apart from a missing file, which also gives the defaults and an empty
        // text.
        f.refused = true;
        warnings.push_back(error +
                           "; running on the default settings, and the file is left as it is");
        return f;
    }
    std::vector<std::string> found;
    f.settings = parseSettings(f.text, found);
    for (auto &w : found) warnings.push_back(path.string() + ": " + w);
    return f;
}

Settings readSettings(const std::filesystem::path &path, std::vector<std::string> &warnings) {
    return loadSettingsFile(path, warnings).settings;
}

bool writeSettings(const std::filesystem::path &path, const Settings &s, std::string &error) {
    return writeSettingsText(path, formatSettings(s), error);
}

bool writeSettingsText(const std::filesystem::path &path, const std::string &text,
                       std::string &error) {
    if (path.empty()) {
        error = "no folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path.string() + " is a folder, not a settings file";
        return false;
    }
    // ec is not tested: if the folder still does not exist, the write below fails and its error is
    // the one reported.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (int err = writeFileAtomically(path, text)) {
        error = writeError(path, err);
        return false;
    }
    return true;
}

namespace {

struct Entry {
    std::string section, key, value;
};

// Every value of the settings as the file spells it, by section and key
// (the keys' sources in lower case, as the reader compares them).
std::vector<Entry> entriesOf(const Settings &s) {
    std::vector<Entry> out;
    // Reading the formatted text back lets two sets of settings be compared just as the file would
    // show them, with no second list of keys to keep in step.
    std::istringstream in(formatSettings(s));
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto eq = line.find(" = ");
        if (eq == std::string::npos) {
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, " =") == 0)
                out.push_back({section, lower(line.substr(0, line.size() - 2)), ""});
            continue;
        }
        out.push_back({section, lower(line.substr(0, eq)), line.substr(eq + 3)});
    }
    return out;
}

// The pointer is into v and holds until v changes; null means no such entry. The key must come in
// lower case, as entriesOf stores it.
const Entry *findEntry(const std::vector<Entry> &v, const std::string &section,
                       const std::string &key) {
    for (const Entry &e : v)
        if (e.section == section && e.key == key) return &e;
    return nullptr;
}

}  // namespace

// Works in three steps: it finds the entries that differ between was and now, copies the lines
// while replacing or dropping those, then adds the changed entries that had no line. Only was and
// now are compared, so a value in the text that differs from was is left alone unless that setting
// changed.
std::string updateSettingsText(std::string_view text, const Settings &was, const Settings &now) {
    if (trim(text).empty()) return formatSettings(now);
    const std::vector<Entry> before = entriesOf(was), after = entriesOf(now);
    // What changed: a new value (or a new entry), or an entry gone (a binding reset).
    std::vector<Entry> changed, gone;
    // If music goes from 80 to 60 and nothing else changes, changed holds only { sound, music, 60
    // }. The window size is a new entry when was had no width, since formatSettings then left it
    // out.
    for (const Entry &e : after)
        if (const Entry *b = findEntry(before, e.section, e.key); !b || b->value != e.value)
            changed.push_back(e);
    for (const Entry &e : before)
        if (!findEntry(after, e.section, e.key)) gone.push_back(e);
    std::vector<std::string> lines;
    {
        std::string all(text);
        std::istringstream in(all);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    std::vector<bool> placed(changed.size(), false);
    std::vector<std::string> out;
    std::string section;
    // Where each section's last line went, for the values that join it.
    std::vector<std::pair<std::string, std::size_t>> ends;
    // The number kept is the index in out just past the section's last line, which is where a new
    // line can be inserted.
    auto noteEnd = [&](const std::string &sec) {
        for (auto &[name, at] : ends)
            if (name == sec) {
                at = out.size();
                return;
            }
        ends.emplace_back(sec, out.size());
    };
    for (const std::string &raw : lines) {
        const std::string line = trim(raw);
        if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
            section = lower(trim(std::string_view(line).substr(1, line.find(']') - 1)));
            out.push_back(raw);
            noteEnd(section);
            continue;
        }
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos) {
            out.push_back(raw);
            // Blank lines do not move the end, so a new value goes above the gap before the next
            // section.
            if (!line.empty()) noteEnd(section);
            continue;
        }
        const std::string key = lower(trim(std::string_view(line).substr(0, eq)));
        if (findEntry(gone, section, key)) continue;  // dropped: the binding was reset
        bool replaced = false;
        // placed is not tested here: a key that stands on several lines gets the new value on
        // each, because the reader lets the last one win.
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (changed[i].section != section || changed[i].key != key) continue;
            // The key as the user spelled it, its indentation and a comment after the value stay.
            std::string comment;
            const std::string value = trim(std::string_view(line).substr(eq + 1));
            for (std::size_t h = value.find('#'); h != std::string::npos;
                 h = value.find('#', h + 1))
                if (h > 0 && std::isspace(static_cast<unsigned char>(value[h - 1]))) {
                    comment = "  " + value.substr(h);
                    break;
                }
            const std::size_t indent = raw.find_first_not_of(" \t");
            const std::string spelled = trim(std::string_view(line).substr(0, eq));
            // "Music = 80 # loud" with a new value of 60 becomes "Music = 60  # loud".
            out.push_back(raw.substr(0, indent == std::string::npos ? 0 : indent) + spelled +
                          " = " + changed[i].value + comment);
            placed[i] = replaced = true;
        }
        if (!replaced) out.push_back(raw);
        noteEnd(section);
    }
    // Values without a line: at the end of their section, or in a new one.
    std::vector<std::string> tail;
    // Goes from last to first because each line is inserted at the same index, the end of its
    // section, and pushes down those put there before. Of A and B, B goes in first and A then
    // lands above it, which keeps their order.
    for (std::size_t i = changed.size(); i-- > 0;) {
        if (placed[i]) continue;
        const Entry &e = changed[i];
        // entriesOf lowered the key, so a binding's source is looked up again below to get its own
        // spelling.
        std::string shown = e.key;
        if (e.section == "keys")  // the source as the key mapper names it
            for (const auto &[source, target] : now.keys.bindings())
                if (lower(source) == e.key) shown = source;
        const std::string line = shown + " = " + e.value;
        bool inserted = false;
        for (auto &[name, at] : ends)
            if (name == e.section) {
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), line);
                // Other sections' ends at or after the insertion move down by one; this section's
                // own stays, so that its next line goes in above.
                for (auto &[other, pos] : ends)
                    if (pos >= at && &pos != &at) ++pos;
                inserted = true;
                break;
            }
        if (!inserted) {
            // With 10 lines in out, the blank line becomes index 10, the header 11 and the value
            // 12, so 10 + 2 is where an earlier entry of this section is inserted.
            ends.emplace_back(e.section, out.size() + 2);  // after its header
            out.push_back("");
            out.push_back("[" + e.section + "]");
            out.push_back(line);
        }
    }
    std::string result;
    for (const std::string &l : out) result += l + "\n";
    return result;
}

// An option can only switch full screen on and pausing off; leaving it out keeps the file's
// choice. A scale or shader that is empty or unknown changes nothing.
Settings withCommandLine(Settings s, const HostOptions &options) {
    if (options.fullscreen) s.fullscreen = true;
    if (!options.pauseOnFocusLoss) s.pauseOnFocusLoss = false;
    if (options.scale == "sharp") s.scaling = Scaling::Sharp;
    if (options.scale == "smooth") s.scaling = Scaling::Smooth;
    if (options.scale == "integer") s.scaling = Scaling::Integer;
    if (!options.soundFont.empty()) s.soundFont = options.soundFont;
    if (auto sh = shaderByName(options.shader)) s.shader = *sh;
    return s;
}

// A value that still equals what its option asked for is taken to come from the command line, and
// the file's value is kept in its place. With "sharp" in the file and "smooth" as the option,
// leaving it saves "sharp", while changing it to "integer" during the run saves "integer".
Settings settingsToKeep(const Settings &run, const Settings &file, const HostOptions &options) {
    Settings out = run;
    if (options.fullscreen && out.fullscreen) out.fullscreen = file.fullscreen;
    if (!options.pauseOnFocusLoss && !out.pauseOnFocusLoss)
        out.pauseOnFocusLoss = file.pauseOnFocusLoss;
    if (!options.scale.empty() && scalingName(out.scaling) == options.scale)
        out.scaling = file.scaling;
    if (!options.soundFont.empty() && out.soundFont == options.soundFont)
        out.soundFont = file.soundFont;
    if (!options.shader.empty() && shaderName(out.shader) == options.shader)
        out.shader = file.shader;
    return out;
}

std::vector<std::filesystem::path> installedSoundFonts(const std::filesystem::path &dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // Errors go to ec instead of being thrown: a folder that is missing or cannot be opened gives
    // an empty list, and a failure partway ends the loop with what was found.
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string ext = lower(it->path().extension().string());
        if ((ext == ".sf2" || ext == ".sf3") && it->is_regular_file(ec)) out.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the same list each time for the same files.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace vpc
