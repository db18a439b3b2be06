// SPDX-License-Identifier: GPL-3.0-or-later
// The readable source of an AdLib instrument bank, as `qvxtool bnk` reads and
// writes it:
//
//   # comment
//   [PIANO1]                 one instrument, named (up to 8 characters), in bank order
//   mode = 0                 0 melodic, 1 percussive (optional, 0)
//   voice = 0                percussive voice, or in a drum bank the note it sounds at
//   unused                   the entry is present but not used (optional)
//   mod = ksl 1 mult 1 fb 4 ar 15 dr 3 sl 2 rr 4 tl 30 eg 0 ksr 1 am 0 vib 0 fm 1 wave 0
//   car = ksl 0 mult 1 ar 15 dr 3 sl 2 rr 5 tl 0 eg 0 ksr 1 am 0 vib 0 wave 0
//
// Operator fields left out keep their defaults (see BnkOperator).
#pragma once

#include <string>
#include <string_view>

#include "platform/soundkit/midi/bnk.h"

namespace qvxtool {

bool parseBnkText(std::string_view text, vpc::BnkBank &bank, std::string &error);
std::string bnkToText(const vpc::BnkBank &bank);

// qvxtool bnk make SOURCE OUT.bnk | qvxtool bnk dump IN.bnk
// argv[0] is the command's name.
int bnkCommand(int argc, char **argv);

}  // namespace qvxtool
