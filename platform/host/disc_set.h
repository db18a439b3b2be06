// SPDX-License-Identifier: GPL-3.0-or-later
// The game's discs as the user hands them over: images (`.iso`, `.cue`) or
// folders, in any order. Each disc is known by its data folder at the root
// (TORVA1, TORVA2, TORVA3); the set is put in disc order, and the name of
// the game's installation comes from the discs' volume label.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vpc {

inline constexpr int kGameDiscs = 3;
inline constexpr const char *kGameDataFolder = "TORVA";  // TORVA1, TORVA2, TORVA3

struct GameDisc {
    std::filesystem::path path;  // the image file or the folder, as given
    int number = 0;              // 1..kGameDiscs
    std::string label;           // an image's volume label; empty for a folder
    bool image = false;          // an image, not a folder
};

struct DiscSet {
    std::vector<GameDisc> discs;  // in disc order, all present
    // The installation's name, also the volume label a folder disc gets:
    // the first image's label without a trailing disc number, restricted to
    // letters, digits, '_' and '-'; the data folder's name when no disc has
    // a label.
    std::string name;
};

// Which disc `path` is (0 when none): an image or a folder holding a data
// folder TORVAn at its root. `error` says why when it is not a disc, or
// when the image is shorter than its volume (cut short).
int identifyDisc(const std::filesystem::path &path, GameDisc &disc, std::string &error);

// Identifies and orders the discs. Nothing, with one line in `error`, when
// a path is not a disc of the game, a disc is given twice or one is missing.
std::optional<DiscSet> gatherDiscs(const std::vector<std::filesystem::path> &paths,
                                   std::string &error);

// The folder of the installed game inside the installation `c` (the one with
// DISK1.BAT and TORVA.CFG, at most four levels down), as a DOS path below
// C:\, or nothing when the game is not installed there (an installer stopped
// before its end wrote no settings).
std::optional<std::string> installedDirectory(const std::filesystem::path &c);

}  // namespace vpc
