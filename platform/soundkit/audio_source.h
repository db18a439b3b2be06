// SPDX-License-Identifier: GPL-3.0-or-later
// Something that makes sound for the kit's mixer (a sample voice, the FM or
// General-MIDI synth, the PC speaker).
//
// The mixer renders in virtual-time order. A source that is about to change
// what it plays (a note starts, a sample stops) first asks the mixer to catch
// up to the present, so every change lands on the exact output frame of its
// virtual time.
#pragma once

#include <cstdint>
#include <span>

namespace vpc {

class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // Adds `frames` stereo frames (interleaved left, right) at `rateHz` to `mix`.
    // mix.size() == 2 * frames. Values are 16-bit scale; the mixer clips.
    virtual void mixInto(std::span<std::int32_t> mix, int frames, int rateHz) = 0;
    // Music (the MIDI synths) or effects (samples, the speaker), for the
    // host's two volumes.
    virtual bool isMusic() const { return false; }
};

}  // namespace vpc
