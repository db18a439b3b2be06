// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/audio_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vpc {
namespace {

std::vector<std::int16_t> ramp(int frames, int start) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) v[i * 2] = v[i * 2 + 1] = static_cast<std::int16_t>(start + i);
    return v;
}

TEST(AudioRing, DeliversInOrderAcrossTheWrapAndFillsUnderrunsWithSilence) {
    AudioRing ring(8);
    std::vector<std::int16_t> out(12);
    EXPECT_EQ(ring.push(ramp(5, 1)), 5u);
    EXPECT_EQ(ring.pop(std::span(out).first(8)), 4u);
    EXPECT_EQ(ring.push(ramp(6, 6)), 6u);  // wraps
    EXPECT_EQ(ring.pop(out), 6u);
    std::vector<std::int16_t> expect = {5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10};
    EXPECT_EQ(out, expect);
    EXPECT_EQ(ring.pop(out), 1u);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[2], 0);  // silence after the last frame
}

TEST(AudioRing, DropsWhatDoesNotFitAndBoundsLatency) {
    AudioRing ring(4);
    EXPECT_EQ(ring.push(ramp(6, 1)), 4u);  // the newest two do not fit
    std::vector<std::int16_t> out(2);
    EXPECT_EQ(ring.pop(out, 1), 1u);  // three oldest skipped
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(ring.buffered(), 0u);
}

TEST(AudioRing, WaitsForThePrimeLevelAtTheStartAndAfterRunningDry) {
    AudioRing ring(64);
    std::vector<std::int16_t> out(8);  // 4 frames per pull
    ring.push(ramp(5, 1));
    EXPECT_EQ(ring.pop(out, SIZE_MAX, 6), 0u);  // not yet 6 frames: silence, nothing taken
    EXPECT_EQ(out, std::vector<std::int16_t>(8, 0));
    EXPECT_EQ(ring.buffered(), 5u);
    ring.push(ramp(3, 6));
    EXPECT_EQ(ring.starts(), 0u);
    EXPECT_EQ(ring.pop(out, SIZE_MAX, 6), 4u);  // primed: plays from the first frame
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(ring.starts(), 1u);
    // Below the prime level but not dry: keeps playing.
    EXPECT_EQ(ring.pop(out, SIZE_MAX, 6), 4u);
    EXPECT_EQ(out[6], 8);
    // Short by one frame: what there is, then silence, and the wait begins again.
    ring.push(ramp(3, 9));
    EXPECT_EQ(ring.pop(out, SIZE_MAX, 6), 3u);
    EXPECT_EQ(out[4], 11);
    EXPECT_EQ(out[6], 0);
    ring.push(ramp(5, 12));
    EXPECT_EQ(ring.pop(out, SIZE_MAX, 6), 0u);
    ring.push(ramp(1, 17));
    EXPECT_EQ(ring.pop(out, SIZE_MAX, 6), 4u);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(ring.starts(), 2u);
}

}  // namespace
}  // namespace vpc
