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

namespace vpc {
namespace {

std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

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

std::filesystem::path settingsPath() {
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x) / "qvx" / "qvx.ini";
    if (const char *h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".config" / "qvx" / "qvx.ini";
    return {};
}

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
            } else if (key == "aspect")
                ok = parseBool(value, s.aspectCorrection);
            else if (key == "fullscreen")
                ok = parseBool(value, s.fullscreen);
            else if (key == "pause-on-focus-loss")
                ok = parseBool(value, s.pauseOnFocusLoss);
            else if (key == "messages")
                ok = parseBool(value, s.messages);
            else if (key == "size") {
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
            warn(section.empty() ? "entry outside a section" : "unknown section [" + section + "]");
            continue;
        }
        if (!ok) warn("'" + value + "' is not a value " + key + " takes");
    }
    return s;
}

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

Settings readSettings(const std::filesystem::path &path, std::vector<std::string> &warnings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Settings{};
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> found;
    Settings s = parseSettings(text.str(), found);
    for (auto &w : found) warnings.push_back(path.string() + ": " + w);
    return s;
}

bool writeSettings(const std::filesystem::path &path, const Settings &s, std::string &error) {
    if (path.empty()) {
        error = "no folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (int err = writeFileAtomically(path, formatSettings(s))) {
        error = writeError(path, err);
        return false;
    }
    return true;
}

Settings withCommandLine(Settings s, const HostOptions &options) {
    if (options.fullscreen) s.fullscreen = true;
    if (!options.pauseOnFocusLoss) s.pauseOnFocusLoss = false;
    if (options.scale == "sharp") s.scaling = Scaling::Sharp;
    if (options.scale == "smooth") s.scaling = Scaling::Smooth;
    if (options.scale == "integer") s.scaling = Scaling::Integer;
    if (!options.soundFont.empty()) s.soundFont = options.soundFont;
    return s;
}

Settings settingsToKeep(const Settings &run, const Settings &file, const HostOptions &options) {
    Settings out = run;
    if (options.fullscreen && out.fullscreen) out.fullscreen = file.fullscreen;
    if (!options.pauseOnFocusLoss && !out.pauseOnFocusLoss)
        out.pauseOnFocusLoss = file.pauseOnFocusLoss;
    if (!options.scale.empty() && scalingName(out.scaling) == options.scale)
        out.scaling = file.scaling;
    if (!options.soundFont.empty() && out.soundFont == options.soundFont)
        out.soundFont = file.soundFont;
    return out;
}

std::vector<std::filesystem::path> installedSoundFonts(const std::filesystem::path &dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string ext = lower(it->path().extension().string());
        if ((ext == ".sf2" || ext == ".sf3") && it->is_regular_file(ec)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace vpc
