// SPDX-License-Identifier: GPL-3.0-or-later
// The shot source: a readable text form of shot files (docs/shot-format.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvxtool {

// Compiles shot source text into the bytes of a shot file. On an error,
// `error` names the file, the line and what was expected.
bool CompileShotSource(const std::string &file, const std::string &text,
                       std::vector<std::uint8_t> &out, std::string &error);
// The same, with the warnings ("FILE:LINE: warning: ...") about what
// compiles but will not play as written.
bool CompileShotSource(const std::string &file, const std::string &text,
                       std::vector<std::uint8_t> &out, std::string &error,
                       std::vector<std::string> &warnings);

// Shows a shot file as shot source. Chunks that have no exact readable form
// are shown as raw bytes, so compiling the text gives the same file back.
// False (with `error`) when the bytes are not a FORM "QVX4".
bool DumpShot(const std::uint8_t *data, std::size_t size, std::string &out, std::string &error);

// Where each event of a shot source starts, and each of its avenues: one
// list a event, the event's line first, in the order the shot file holds them.
std::vector<std::vector<int>> ShotSourceLines(const std::string &text);

// qvxtool shot compile SRC OUT | shot dump IN
int ShotCommand(int argc, char **argv);

}  // namespace qvxtool
