// SPDX-License-Identifier: GPL-3.0-or-later
// Where the project's data (the default FM banks, the demo's discs and
// routes) lies, found from the running program's own location, so that both
// a build folder and an installed tree work and nothing depends on the
// source tree: PREFIX/bin/PROGRAM reads PREFIX/share/qvx/, BUILD/bin/PROGRAM
// reads BUILD/ (which holds banks/ and demo/ as share/qvx/ does).
#pragma once

#include <filesystem>

namespace vpc {

// The data folder for a program at `executable`; empty when neither layout
// is found there.
std::filesystem::path dataDirFor(const std::filesystem::path &executable);
// The same for the running program (/proc/self/exe).
std::filesystem::path dataDir();

// A user folder as the XDG rule gives it: the environment variable
// `variable` when it holds an absolute path (a relative one is invalid and
// ignored), else $HOME/`belowHome`; empty when neither is set.
std::filesystem::path xdgFolder(const char *variable, const char *belowHome);
// $XDG_DATA_HOME, or ~/.local/share: where the games, saves, screenshots
// and recordings are kept.
std::filesystem::path userDataHome();

}  // namespace vpc
