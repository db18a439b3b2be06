// SPDX-License-Identifier: GPL-3.0-or-later
// The games qvx-play has installed, as its launcher lists them: one folder
// per game under $XDG_DATA_HOME/qvx/games/ (drive C: of that game), with,
// beside the game's own files, where its discs were found the last time
// (.qvx-discs, one path a line) and a picture of its title screen from its
// first start (.qvx-title.png). Neither name fits DOS's 8.3 names, so the
// game never sees them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vpc {

inline constexpr const char *kRememberedDiscsFile = ".qvx-discs";
inline constexpr const char *kTitlePictureFile = ".qvx-title.png";

struct InstalledGame {
    std::string name;                            // the installation's name (the discs' label)
    std::filesystem::path folder;                // its installation folder, drive C:
    bool installed = false;                      // the game's installer finished there
    std::vector<std::filesystem::path> discs;    // where the discs were found last time
    std::vector<std::filesystem::path> missing;  // those of them that are gone now
    std::filesystem::path picture;               // its title picture; empty when none yet
};

// A movie that comes with the program (the showcase, the feature tour).
struct OfferedMovie {
    std::string title, line;
    std::vector<std::filesystem::path> discs;
};

// $XDG_DATA_HOME/qvx/games (a relative XDG_DATA_HOME is ignored, as the XDG
// rules say), else ~/.local/share/qvx/games; nothing when HOME is unset too.
std::optional<std::filesystem::path> gamesFolder();

// Every game folder below `games`, sorted by name.
std::vector<InstalledGame> listGames(const std::filesystem::path &games);

// Remembers `discs` (absolute paths) as where the game in `folder` found its
// discs, replacing what was remembered (written to a new temporary file,
// then renamed). False, with the reason in `error`, when it cannot.
bool rememberDiscs(const std::filesystem::path &folder,
                   const std::vector<std::filesystem::path> &discs, std::string &error);

}  // namespace vpc
