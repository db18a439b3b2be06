// SPDX-License-Identifier: GPL-3.0-or-later
// Windowed-sinc interpolation filters for converting a sample rate to the
// mixer's, one set of taps per output phase.
//
// In = input rate, Out = output rate, L/M = Out/In in lowest terms. Output
// frame j lies at input position j*M/L; its value is the dot product of the
// 2*halfTaps input samples around that position with the taps of its phase.
// The kernel is a Kaiser-windowed sinc cut off at 45% of the lower of the two
// rates, so neither images (up-sampling) nor aliases (down-sampling) pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vpc {

class PolyphaseFilter {
  public:
    static constexpr int kHalfTaps = 24;     // input samples on each side when up-sampling
    static constexpr int kMaxPhases = 4096;  // rates with more phases use the nearest of these

    // The filter for a pair of rates, shared by every voice that uses it.
    static std::shared_ptr<const PolyphaseFilter> forRates(int inRate, int outRate);

    std::int64_t up() const { return l_; }    // L
    std::int64_t down() const { return m_; }  // M
    int halfTaps() const { return half_; }    // input samples on each side
    // Taps per phase: 2 * halfTaps, padded with zero taps to a multiple of kTapBlock.
    int taps() const { return taps_; }
    static constexpr int kTapBlock = 8;
    // The taps for the output at input position q + r/L (0 <= r < L), applied
    // to input samples q - halfTaps + 1 ... q - halfTaps + taps().
    const float *phase(std::int64_t r) const {
        std::int64_t p = phases_ == l_ ? r : r * phases_ / l_;
        return coef_.data() + p * taps();
    }

  private:
    PolyphaseFilter(std::int64_t l, std::int64_t m);
    std::int64_t l_, m_, phases_;
    int half_;
    int taps_;
    std::vector<float> coef_;
};

}  // namespace vpc
