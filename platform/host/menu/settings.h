// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's settings, kept in one file for the whole host:
// $XDG_CONFIG_HOME/qvx/qvx.ini (or ~/.config/qvx/qvx.ini). docs/desktop.md
// describes every entry. Host options given on the command line override the
// file for that run and are not written back to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/menu/key_map.h"

namespace vpc {

struct HostOptions;

enum class MusicSynth { AsInstalled, Fm, GeneralMidi };
enum class Scaling { Sharp, Smooth, Integer };
// How the window draws the picture: as it is, or through a shader (OpenGL).
enum class Shader { None, Crt, SharpBilinear };

struct Settings {
    int masterVolume = 100;  // per cent, 0 ... 100
    int musicVolume = 100;
    int effectsVolume = 100;
    bool mute = false;
    MusicSynth synth = MusicSynth::AsInstalled;  // "as installed": what TORVA.CFG chose
    std::string soundFont;                       // for General MIDI; empty: the system's default
    Scaling scaling = Scaling::Sharp;
    Shader shader = Shader::None;
    bool aspectCorrection = true;  // 4:3, as a monitor of the time showed it
    bool fullscreen = false;
    bool pauseOnFocusLoss = true;
    bool messages = true;  // on-screen messages
    // The window's size out of fullscreen; 0 x 0 until a window was closed:
    // the first window is then sized to the desktop.
    int windowWidth = 0;
    int windowHeight = 0;
    int quickSlot = 1;  // the named slot chosen last in the menu (F5 and F9 have their own)
    KeyMap keys;
};

std::string_view synthName(MusicSynth s);  // "installed", "fm", "gm"
std::string_view scalingName(Scaling s);   // "sharp", "smooth", "integer"
std::string_view shaderName(Shader s);     // "none", "crt", "sharp-bilinear"
std::optional<Shader> shaderByName(std::string_view name);

std::filesystem::path settingsPath();

// Reads the file's text. Entries it does not understand are left at their
// defaults, each with a warning naming the line.
Settings parseSettings(std::string_view text, std::vector<std::string> &warnings);
std::string formatSettings(const Settings &s);

// The settings file as read: its settings and its text, which the next
// write keeps but for the values that changed. A file that cannot be read
// as one (a folder, a device, a fifo, over 16 MB or with a line over 4 KB)
// is refused with one warning: the run is on the defaults and never writes
// over it.
struct SettingsFile {
    Settings settings;
    std::string text;
    bool refused = false;
};
SettingsFile loadSettingsFile(const std::filesystem::path &path,
                              std::vector<std::string> &warnings);
// A missing file gives the defaults without a warning.
Settings readSettings(const std::filesystem::path &path, std::vector<std::string> &warnings);
// `text` with what differs between `was` and `now` changed where it stands:
// comments, blank lines, entries it does not know and refused values stay as
// they are; a value with no line yet joins the end of its section. Without
// a text, the whole file as formatSettings() gives it.
std::string updateSettingsText(std::string_view text, const Settings &was, const Settings &now);
// Writes `text` into a temporary file beside `path` (made afresh, never
// through a link), then renamed over it.
bool writeSettingsText(const std::filesystem::path &path, const std::string &text,
                       std::string &error);
// To a temporary file beside it, then renamed.
bool writeSettings(const std::filesystem::path &path, const Settings &s, std::string &error);

// The settings of this run: the file's, with the command line's host options over them.
Settings withCommandLine(Settings s, const HostOptions &options);

// What of this run's settings goes into the file: all of them, except a
// value the command line gave that the menu has not changed since.
Settings settingsToKeep(const Settings &run, const Settings &file, const HostOptions &options);

// The SoundFonts installed under `dir` (/usr/share/sounds/sf2), sorted.
std::vector<std::filesystem::path> installedSoundFonts(
    const std::filesystem::path &dir = "/usr/share/sounds/sf2");

}  // namespace vpc
