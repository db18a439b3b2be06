// SPDX-License-Identifier: GPL-3.0-or-later
// A MIDI synthesiser the kit's sequencer plays into, heard through the mixer.
#pragma once

#include <cstdint>

#include "platform/soundkit/audio_source.h"

namespace vpc {

inline constexpr int kMidiChannels = 16;
inline constexpr int kDrumChannel = 9;  // channel 10 in the musicians' count

class MidiSynth : public AudioSource {
  public:
    // One channel message: status 0x80..0xEF and its data bytes.
    virtual void message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
    // Every sounding note goes into its release.
    virtual void allNotesOff() = 0;
    // Every voice stops at once, as when a song is stopped.
    virtual void silence() = 0;
    // Silence and every channel's program and controllers back to their defaults.
    virtual void reset() = 0;
    bool isMusic() const override { return true; }
};

}  // namespace vpc
