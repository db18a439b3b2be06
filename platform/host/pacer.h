// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the virtual PC in step with the wall clock for a real-time host, and
// decides how long the host may sleep.
//
// While the picture changes or input comes in, each virtual event runs when
// the wall clock reaches it. Once the screen has been still and the player
// untouched for kStillAfter, virtual time may run up to kStillLead ahead of
// the wall clock: the events of that stretch run in one burst and the host
// sleeps once for all of them, instead of waking for every tick, retrace and
// mixer pass. Virtual time itself is unchanged; only the wake-ups move.
#pragma once

#include "platform/machine/time.h"

namespace vpc {

class Pacer {
  public:
    // How far virtual time may run ahead of the wall clock on a still screen.
    static constexpr Nanos kStillLead = 30 * kNanosPerMilli;
    // How long the screen must stay unchanged and the input quiet before that.
    static constexpr Nanos kStillAfter = 250 * kNanosPerMilli;
    // Falling further behind the wall clock than this restarts the clock
    // instead of racing to catch up.
    static constexpr Nanos kMaxLag = 250 * kNanosPerMilli;

    // The wall time at which the event at virtual time `next` may run (at or
    // before `wall`: at once). `now` is the present virtual time; the first
    // call ties the two clocks together there.
    Nanos wakeAt(Nanos now, Nanos next, Nanos wall);
    // Input arrived or the picture changed: run exactly in step for a while.
    void activity(Nanos wall) { lastActivity_ = wall; }
    bool still(Nanos wall) const { return wall - lastActivity_ >= kStillAfter; }
    // The wall time that virtual time `t` belongs to.
    Nanos wallOf(Nanos t) const { return wallOrigin_ + (t - virtOrigin_); }
    bool started() const { return started_; }
    // Runs the coming virtual events `d` earlier (later when negative), to
    // follow the audio device's clock.
    void shift(Nanos d) { wallOrigin_ -= d; }

  private:
    bool started_ = false;
    Nanos virtOrigin_ = 0;
    Nanos wallOrigin_ = 0;
    Nanos lastActivity_ = 0;
};

}  // namespace vpc
