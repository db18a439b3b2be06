// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>

#include "kit_fixture.h"

namespace kittest {
namespace {

// A source that plays a fixed cycle of loud values on both sides.
class LoudSource : public vpc::AudioSource {
  public:
    static constexpr std::array<std::int32_t, 11> kCycle = {
        -100000, -32769, -32768, -32767, -1, 0, 1, 32766, 32767, 32768, 100000};
    void mixInto(std::span<std::int32_t> mix, int frames, int) override {
        for (int i = 0; i < frames; ++i, ++n_) {
            mix[2 * i] += kCycle[n_ % kCycle.size()];
            mix[2 * i + 1] += kCycle[n_ % kCycle.size()];
        }
    }

  private:
    std::size_t n_ = 0;
};

TEST(Mixer, ClipsBothWaysAtTheSixteenBitLimits) {
    KitMachine k;
    LoudSource loud;
    vpc::mixer().addSource(&loud);
    const std::int64_t start = vpc::mixer().framesRendered();
    k.runTo(50 * vpc::kNanosPerMilli);  // many passes, of lengths both even and odd
    vpc::mixer().removeSource(&loud);
    ASSERT_GT(k.frames() - start, 2000);
    for (std::int64_t f = start; f < k.frames(); ++f) {
        std::int32_t want = std::clamp<std::int32_t>(
            LoudSource::kCycle[(f - start) % LoudSource::kCycle.size()], -32768, 32767);
        ASSERT_EQ(k.left(f), want) << "frame " << f;
        ASSERT_EQ(k.host.frames[static_cast<std::size_t>(2 * f + 1)], want) << "frame " << f;
    }
}

}  // namespace
}  // namespace kittest
