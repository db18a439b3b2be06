// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/pacer.h"

namespace vpc {

Nanos Pacer::wakeAt(Nanos now, Nanos next, Nanos wall) {
    if (!started_) {
        started_ = true;
        virtOrigin_ = now;
        wallOrigin_ = wall;
        lastActivity_ = wall;
    }
    Nanos target = wallOf(next);
    if (wall - target > kMaxLag) {  // the game fell behind: carry on from here
        virtOrigin_ = next;
        wallOrigin_ = wall;
        return wall;
    }
    // On a still screen the events within the lead run now. The first one
    // beyond it is slept for until its own time, so the lead starts from
    // nothing again at each wake-up and never grows.
    if (still(wall) && target - wall <= kStillLead) return wall;
    return target;
}

}  // namespace vpc
