// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "kit_fixture.h"

namespace kittest {
namespace {

// A steady value on both sides, as music or as an effect.
class Steady : public vpc::AudioSource {
  public:
    Steady(std::int32_t v, bool music) : v_(v), music_(music) {}
    void mixInto(std::span<std::int32_t> mix, int, int) override {
        for (auto &s : mix) s += v_;
    }
    bool isMusic() const override { return music_; }

  private:
    std::int32_t v_;
    bool music_;
};

TEST(Mixer, TheMusicAndEffectsVolumesScaleOnlyTheirOwnSources) {
    KitMachine k;
    Steady music(8000, true), effect(1000, false);
    vpc::mixer().addSource(&music);
    vpc::mixer().addSource(&effect);
    struct Case {
        double music, effects;
        std::int32_t heard;
    };
    for (Case c : {Case{1, 1, 9000}, Case{0, 1, 1000}, Case{1, 0, 8000}, Case{0.5, 1, 5000},
                   Case{0, 0, 0}}) {
        SCOPED_TRACE(c.heard);
        vpc::mixer().setVolumes(c.music, c.effects);
        const std::int64_t from = vpc::mixer().framesRendered();
        k.runTo(k.machine.now() + 10 * vpc::kNanosPerMilli);
        ASSERT_GT(k.frames(), from + 100);
        for (std::int64_t f = from; f < k.frames(); ++f) ASSERT_EQ(k.left(f), c.heard) << f;
    }
    vpc::mixer().removeSource(&effect);
    vpc::mixer().removeSource(&music);
}

}  // namespace
}  // namespace kittest
