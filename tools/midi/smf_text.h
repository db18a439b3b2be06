// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI Files from a readable note list and back: the note list is
// described in docs/music.md ("Note lists").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvxtool {

bool makeSmf(std::string_view text, std::vector<std::uint8_t> &out, std::string &error);

// The note list of a format 0 or 1 file with tick timing, such that makeSmf
// gives the same bytes back: tracks that have no readable form (running
// status used differently, say) are written as their bytes.
// With `notes`: only what a note list reads (notes, programs, controllers,
// bends, tempi, other channel messages), whatever the bytes; a comment at
// the top says what was left out.
bool smfToText(const std::vector<std::uint8_t> &smf, std::string &text, std::string &error,
               bool notes = false);

// qvxtool midi make SOURCE OUT.mid | qvxtool midi dump IN.mid
// argv[0] is the command's name.
int midiCommand(int argc, char **argv);

}  // namespace qvxtool
