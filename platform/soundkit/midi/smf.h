// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI Files (format 0 and 1, whatever the file's extension): parsed
// once into one time-ordered list of channel messages with their times from
// the start of the song, tempo changes already applied.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/time.h"

namespace vpc {

enum class SmfError {
    None,
    NoHeader,         // no "MThd" chunk at the start
    BadHeader,        // header chunk too short
    BadFormat,        // format other than 0, 1
    NoTracks,         // no track chunks
    BadDivision,      // zero ticks per quarter note or frame
    MissingTrack,     // fewer "MTrk" chunks than the header promises
    TruncatedTrack,   // a track chunk runs past the end of the file
    BadLength,        // a variable-length number longer than four bytes or cut short
    NoRunningStatus,  // a data byte with no status before it
    TruncatedEvent,   // an event cut short by the end of its track
    TooManyEvents,
};
const char *smfErrorText(SmfError e);

struct MidiMessage {
    Nanos at = 0;             // from the start of the song
    std::uint8_t status = 0;  // 0x80..0xEF
    std::uint8_t data1 = 0, data2 = 0;
    std::uint8_t track = 0;  // index of the track chunk (clamped to 255)
};

struct MidiSong {
    int format = 0;
    int tracks = 0;
    Nanos length = 0;  // time of the last event, end-of-track included
    std::vector<MidiMessage> messages;
};

inline constexpr std::size_t kMaxSongMessages = 1 << 20;

SmfError parseSmf(std::span<const std::uint8_t> data, MidiSong &song);

}  // namespace vpc
