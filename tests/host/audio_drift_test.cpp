// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/audio_drift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vpc {
namespace {

constexpr int kRate = 44100;

// A device pulling 1024 frames at a time on a clock off by `ppm`, and a
// producer rendering up to virtual time every 5 ms, virtual time following
// the wall clock with the corrections the controller asks for. Returns the
// lowest and highest ring level over the last minute of ten.
struct Levels {
    double low, high;
};
Levels run(double ppm, bool correct) {
    AudioDrift drift(kRate);
    double consumed = 0, produced = 0;  // frames
    Nanos shift = 0;                    // how far virtual time was moved ahead
    double nextPull = 0;                // wall seconds
    const double pullPeriod = 1024.0 / (kRate * (1 + ppm * 1e-6));
    std::uint64_t starts = 1;
    Levels l{1e9, -1e9};
    for (Nanos wall = 0; wall < 600 * kNanosPerSecond; wall += 5 * kNanosPerMilli) {
        double seconds = static_cast<double>(wall) / kNanosPerSecond;
        produced = std::floor(static_cast<double>(wall + shift) * kRate / kNanosPerSecond) + 1764;
        while (nextPull <= seconds) {
            consumed += 1024;
            nextPull += pullPeriod;
        }
        double level = produced - consumed;
        if (level < 0) starts = 0;  // ran dry: the test fails below
        if (wall >= 540 * kNanosPerSecond) {
            l.low = std::min(l.low, level);
            l.high = std::max(l.high, level);
        }
        Nanos d = drift.observe(wall, static_cast<std::size_t>(std::max(level, 0.0)), 0, starts);
        if (correct) shift += d;
    }
    return l;
}

TEST(AudioDrift, KeepsTheReserveWhenTheDeviceClockIsOff) {
    for (double ppm : {-300.0, -50.0, 50.0, 300.0}) {
        Levels fixed = run(ppm, true);
        EXPECT_GT(fixed.low, 1764 - 1024 - 220 - 200) << ppm << " ppm";
        EXPECT_LT(fixed.high, 1764 + 400) << ppm << " ppm";
        // Without correction the reserve has wandered far off by then.
        Levels loose = run(ppm, false);
        EXPECT_TRUE(loose.low < 0 || loose.high > 1764 + 1000) << ppm << " ppm";
    }
}

TEST(AudioDrift, LearnsTheReserveAnewAfterEachStart) {
    AudioDrift drift(kRate);
    EXPECT_EQ(drift.observe(0, 1700, 0, 1), 0);
    for (Nanos t = 0; t <= AudioDrift::kSettle; t += 10 * kNanosPerMilli)
        EXPECT_EQ(drift.observe(t, 1700, 0, 1), 0);
    EXPECT_TRUE(drift.settled());
    // Virtual time running ahead adds to the level but not to the reserve.
    Nanos t = AudioDrift::kSettle;
    Nanos asked = 0;
    for (int i = 0; i < 500; ++i)
        asked += drift.observe(t += 10 * kNanosPerMilli, 1700 + 441, 10 * kNanosPerMilli, 1);
    EXPECT_EQ(asked, 0);
    // A low reserve asks for virtual time to run faster ...
    for (int i = 0; i < 500; ++i) asked += drift.observe(t += 10 * kNanosPerMilli, 1300, 0, 1);
    EXPECT_GT(asked, 0);
    // ... unless the sound started again meanwhile: then it is the new reserve.
    asked = 0;
    for (int i = 0; i < 500; ++i) asked += drift.observe(t += 10 * kNanosPerMilli, 1300, 0, 2);
    EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace vpc
