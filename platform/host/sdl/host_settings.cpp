// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's settings file: read at the start, written when the
// menu or a host key changes a setting and when the window's size changed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host/sdl/sdl_host.h"

namespace vpc {
namespace {

// window.conf, the window's file of the time before qvx.ini: "WIDTH HEIGHT
// [FULLSCREEN]". Read once, when there is no qvx.ini yet.
void loadOldWindowFile(Settings &s) {
    std::filesystem::path old;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        old = std::filesystem::path(x) / "qvx" / "window.conf";
    else if (const char *h = std::getenv("HOME"); h && *h)
        old = std::filesystem::path(h) / ".config" / "qvx" / "window.conf";
    std::ifstream in(old);
    int a = 0, b = 0, f = 0;
    if (!(in >> a >> b) || a < 320 || b < 200 || a > 16384 || b > 16384) return;
    s.windowWidth = a;
    s.windowHeight = b;
    if (in >> f) s.fullscreen = f != 0;
}

ScaleMode scaleModeOf(Scaling s) {
    switch (s) {
        case Scaling::Smooth:
            return ScaleMode::Smooth;
        case Scaling::Integer:
            return ScaleMode::Integer;
        case Scaling::Sharp:
            break;
    }
    return ScaleMode::Sharp;
}

}  // namespace

void SdlHost::loadSettings() {
    std::vector<std::string> warnings;
    const auto path = settingsPath();
    std::error_code ec;
    const bool hadFile = !path.empty() && std::filesystem::exists(path, ec);
    SettingsFile file = loadSettingsFile(path, warnings);
    fileSettings_ = file.settings;
    settingsText_ = std::move(file.text);
    settingsRefused_ = file.refused;
    if (!hadFile) loadOldWindowFile(fileSettings_);
    for (const auto &w : warnings) std::fprintf(stderr, "qvx: %s\n", w.c_str());
    settings_ = withCommandLine(fileSettings_, options_);
    // The synth and SoundFont of the settings reach the sound card through
    // the run's host options (the command line's SoundFont first).
    HostOptions run = hostOptions();
    if (run.soundFont.empty()) run.soundFont = settings_.soundFont;
    run.midiSynth = settings_.synth == MusicSynth::Fm            ? "fm"
                    : settings_.synth == MusicSynth::GeneralMidi ? "gm"
                                                                 : "";
    setHostOptions(run);
}

// The window's size out of fullscreen and whether it was fullscreen are
// remembered for the next run.
void SdlHost::rememberWindow() {
    windowedW_ = std::max(windowedW_, kMinWidth);
    windowedH_ = std::max(windowedH_, kMinHeight);
    if (window_ &&
        (windowedW_ != fileSettings_.windowWidth || windowedH_ != fileSettings_.windowHeight ||
         fullscreen_ != fileSettings_.fullscreen)) {
        settings_.windowWidth = windowedW_;
        settings_.windowHeight = windowedH_;
        settings_.fullscreen = fullscreen_;
        writeSettingsFile();
    }
}

void SdlHost::applySettings() {
    scale_ = scaleModeOf(settings_.scaling);
    aspect_ = settings_.aspectCorrection;
    updateShader();
    if (window_ && settings_.fullscreen != fullscreen_) toggleFullscreen();
    volumesPending_ = true;
}

// The file gets what the player chose; a value the command line gave for
// this run stays out of it unless the menu changed it.
// Only the values that changed change in the file; a file refused at the
// start is left as it is.
void SdlHost::writeSettingsFile() {
    if (settingsRefused_) return;
    const Settings out = settingsToKeep(settings_, fileSettings_, options_);
    std::string text = updateSettingsText(settingsText_, fileSettings_, out);
    if (text == settingsText_) return;
    std::string error;
    if (writeSettingsText(settingsPath(), text, error)) {
        fileSettings_ = out;
        settingsText_ = std::move(text);
        return;
    }
    std::fprintf(stderr, "qvx: settings not saved: %s\n", error.c_str());
    if (overlay_) showMessage("Settings not saved: " + error);
}

}  // namespace vpc
