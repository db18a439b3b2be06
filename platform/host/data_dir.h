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

}  // namespace vpc
