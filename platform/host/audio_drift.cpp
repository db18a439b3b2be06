// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/audio_drift.h"

#include <algorithm>

namespace vpc {

Nanos AudioDrift::observe(Nanos wall, std::size_t buffered, Nanos lead, std::uint64_t starts) {
    const double reserve =
        static_cast<double>(buffered) - static_cast<double>(lead) * rate_ / kNanosPerSecond;
    if (starts != starts_ || !have_) {  // the sound (re)started: learn its reserve anew
        starts_ = starts;
        since_ = lastStep_ = lastLook_ = wall;
        average_ = reserve;
        have_ = true;
        settled_ = false;
        return 0;
    }
    // The level saws with every device pull and mixer pass; an average over
    // a second, weighted by the time between looks, sees through that.
    double weight = std::min(1.0, static_cast<double>(wall - lastLook_) / kAverageOver);
    lastLook_ = wall;
    average_ += (reserve - average_) * weight;
    if (!settled_) {
        if (wall - since_ < kSettle) return 0;
        settled_ = true;
        reference_ = average_;
        lastStep_ = wall;
        return 0;
    }
    if (wall - lastStep_ < kStep) return 0;
    lastStep_ = wall;
    if (average_ < reference_ - kDeadBandFrames) return kMaxCorrection;  // device is fast
    if (average_ > reference_ + kDeadBandFrames) return -kMaxCorrection;
    return 0;
}

}  // namespace vpc
