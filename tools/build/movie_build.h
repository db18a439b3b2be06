// qvxtool build: a disc set from readable sources, as movie.ini describes it
// (docs/authoring.md), and qvxtool new: a small movie to start from.
#pragma once

#include <filesystem>
#include <string>

namespace tools {

// qvxtool build SRC_DIR OUT_DIR [--quiet]; argv[0] is the command's name.
int BuildCommand(int argc, char **argv);

// Empty when the text is a well-formed movie.ini, else "movie.ini:LINE: what".
std::string CheckManifest(const std::string &text);

// qvxtool new DIR; argv[0] is the command's name.
int NewCommand(int argc, char **argv);

// Writes the template movie into `dir`, which must be missing or empty: a
// folder that holds anything is refused, naming what is in the way.
// Empty on success, else what went wrong.
std::string WriteTemplateMovie(const std::filesystem::path &dir);

}  // namespace tools
