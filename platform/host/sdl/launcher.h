// SPDX-License-Identifier: GPL-3.0-or-later
// qvx-play's launcher: the window it opens when it is started with no discs
// (from the desktop menu). It lists the installed games with their title
// pictures and where their discs were last found, offers the demo, and takes
// new discs dropped on the window or chosen in a file browser drawn in it.
// Mouse, keyboard (arrows, Enter, Esc) and controller (d-pad, A, B) work it,
// as they do the in-game menu.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/game_library.h"

namespace vpc {

struct LauncherSetup {
    std::filesystem::path games;       // the installed games' folder
    std::vector<OfferedMovie> movies;  // those whose discs are there
    std::string message;               // shown when the window opens (why the launcher came up)
    // Checks a set of discs: empty when it is a whole set of the game, else
    // the reason, for the window.
    std::function<std::string(const std::vector<std::filesystem::path> &)> check;
};

struct LauncherChoice {
    std::vector<std::filesystem::path> discs;  // the disc set to install or play
};

// Shows the launcher until a game is chosen (its discs) or the window is
// closed (nothing). `opened` is false when there is no display to show it on.
std::optional<LauncherChoice> runLauncher(const LauncherSetup &setup, bool &opened);

// Shows `text` in a message box of its own (for failures before or without
// a window); false when there is no display.
bool showErrorBox(const std::string &title, const std::string &text);

}  // namespace vpc
