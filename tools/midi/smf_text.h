// Standard MIDI Files from a readable note list, as `qvxtool midi` reads it:
//
//   # comment
//   format 1                      0: everything in one track; 1 (default): one track per "track"
//   division 96                   ticks per quarter note (default 96)
//   tempo TICK MICROS             microseconds per quarter note from TICK (first track)
//   track                         starts the next track
//   program TICK CHANNEL PROGRAM  channels 0..15 (9 is the drum channel)
//   note TICK CHANNEL KEY VELOCITY LENGTH
//   cc TICK CHANNEL CONTROLLER VALUE
//   bend TICK CHANNEL VALUE       -8192..8191
//   end TICK                      the track lasts at least until TICK
//
// Messages are written with running status.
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
bool smfToText(const std::vector<std::uint8_t> &smf, std::string &text, std::string &error);

// qvxtool midi make SOURCE OUT.mid | qvxtool midi dump IN.mid
// argv[0] is the command's name.
int midiCommand(int argc, char **argv);

}  // namespace qvxtool
