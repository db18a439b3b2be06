// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual time: the one clock of the virtual PC.
//
// Time is counted in nanoseconds from power-on. Periodic sources are placed
// exactly (the k-th event of a rate R lands at k * 1e9 / R, rounded down), so
// nothing drifts however long a run is.
#pragma once

#include <cstdint>

namespace vpc {

using Nanos = std::int64_t;

inline constexpr Nanos kNanosPerSecond = 1'000'000'000;
inline constexpr Nanos kNanosPerMilli = 1'000'000;
inline constexpr int kTickHz = 60;     // the game's timer tick
inline constexpr int kRetraceHz = 70;  // VGA vertical retrace

// Time of the k-th period of a source running at rateHz.
constexpr Nanos periodTime(std::int64_t k, std::int64_t rateHz) {
    return k / rateHz * kNanosPerSecond + (k % rateHz) * kNanosPerSecond / rateHz;
}

// Virtual time of a 60 Hz tick count.
constexpr Nanos ticksToNanos(std::int64_t ticks) {
    return periodTime(ticks, kTickHz);
}
// The tick count at time t: the last k with ticksToNanos(k) <= t, so the two
// functions undo each other even though the tick length is not a whole number
// of nanoseconds.
constexpr std::int64_t nanosToTicks(Nanos t) {
    std::int64_t k =
        t / kNanosPerSecond * kTickHz + (t % kNanosPerSecond) * kTickHz / kNanosPerSecond;
    if (ticksToNanos(k + 1) <= t) ++k;
    return k;
}

}  // namespace vpc
