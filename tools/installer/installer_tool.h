// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool commands for the installer's data files: the background picture
// ("dcb"), the proportional font ("font") and the small files of the demo
// disc ("instdata": test sample, speed-test stream).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvxtool {

// A font drawn as text into the installer's 320x64 font image: for each glyph
// a line "char X" (X one printable character), then up to seven rows of '#'
// (ink) and '.' (paper), all of one width of at most nine. Empty columns are
// dropped, so a glyph's width is its ink. Lines starting with "//" and blank
// lines are ignored. False with "NAME:LINE: what" in `error`.
bool parseTextFont(std::string_view text, const std::string &name, std::vector<std::uint8_t> &img,
                   std::string &error);

int DcbCommand(int argc, char **argv);
int FontCommand(int argc, char **argv);
int InstDataCommand(int argc, char **argv);

}  // namespace qvxtool
