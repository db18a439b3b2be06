// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool build: a disc set from readable sources, as movie.ini describes it
// (docs/authoring.md), and qvxtool new: a small movie to start from.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools {

// qvxtool build SRC_DIR OUT_DIR [--quiet]; argv[0] is the command's name.
int BuildCommand(int argc, char **argv);

// The list of what build wrote (OUT_DIR/.qvxtool-build): each file below
// OUT_DIR with its sources. Lines naming a file outside OUT_DIR are skipped.
std::map<std::string, std::vector<std::string>> ParseBuiltList(const std::string &text);

// Empty when the text is a well-formed movie.ini, else "movie.ini:LINE: what".
std::string CheckManifest(const std::string &text);

// qvxtool play OUT_DIR [HOST OPTIONS]: the built movie through the batch
// runner; argv[0] is the command's name.
int PlayCommand(int argc, char **argv);

// qvxtool new DIR; argv[0] is the command's name.
int NewCommand(int argc, char **argv);

// Writes the template movie into `dir`, which must be missing or empty: a
// folder that holds anything is refused, naming what is in the way.
// Empty on success, else what went wrong.
std::string WriteTemplateMovie(const std::filesystem::path &dir);

}  // namespace tools
