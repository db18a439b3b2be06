// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the audio ring's reserve steady although the audio device's clock
// and the wall clock run at slightly different rates.
//
// The ring's level minus what virtual time is ahead of the wall clock is the
// reserve the device plays from; it stays put while both clocks agree. A
// device that runs fast eats into it until the ring runs dry, a slow one lets
// it grow until the oldest sound is skipped. This watches the reserve's
// average against the one it had after the sound started and asks the pacer
// to run virtual time a little faster or slower (at most kMaxCorrection),
// which no one hears or sees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/time.h"

namespace vpc {

class AudioDrift {
  public:
    // The most virtual time is moved per kStep of wall time: 0.1 %.
    static constexpr Nanos kStep = 250 * kNanosPerMilli;
    static constexpr Nanos kMaxCorrection = kStep / 1000;
    // How long the average settles after the sound (re)started before it is
    // taken as the reserve to keep.
    static constexpr Nanos kSettle = 2 * kNanosPerSecond;
    // Departures smaller than this many frames are left alone.
    static constexpr double kDeadBandFrames = 96;
    // The time over which the reserve is averaged.
    static constexpr Nanos kAverageOver = kNanosPerSecond;

    explicit AudioDrift(int rateHz) : rate_(rateHz) {}

    // One look at the ring: `buffered` frames wait, virtual time is `lead`
    // ahead of the wall clock, and the sound has started `starts` times.
    // Returns how much earlier (positive) or later the pacer should run the
    // coming virtual events.
    Nanos observe(Nanos wall, std::size_t buffered, Nanos lead, std::uint64_t starts);

    bool settled() const { return settled_; }

  private:
    int rate_;
    std::uint64_t starts_ = 0;
    Nanos since_ = 0;
    Nanos lastStep_ = 0;
    Nanos lastLook_ = 0;
    double average_ = 0;
    double reference_ = 0;
    bool have_ = false;
    bool settled_ = false;
};

}  // namespace vpc
