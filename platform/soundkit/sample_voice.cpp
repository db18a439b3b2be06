// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/sample_voice.h"

#include <algorithm>
#include <cmath>

namespace vpc {
namespace {

constexpr std::size_t kPullSamples = 512;
constexpr std::size_t kTrimSamples = 8192;  // history kept behind the filter before it is cut
constexpr float kFullScale = 32768.0f;
constexpr int kStopFadeFrames = 32;  // 0.7 ms

// Frames of delay a voice needs so that its filter never waits for input
// that is queued at the very moment the previous buffer ends.
std::int64_t delayFor(const PolyphaseFilter &f) {
    double outPerIn = static_cast<double>(f.up()) / static_cast<double>(f.down());
    auto needed = static_cast<std::int64_t>(std::ceil((f.halfTaps() + 2) * outPerIn)) + 8;
    return std::max<std::int64_t>(SampleVoice::kLatencyFrames, needed);
}

}  // namespace

SampleVoice::SampleVoice() = default;
SampleVoice::~SampleVoice() = default;

void SampleVoice::start(int rateHz, float gainLeft, float gainRight) {
    rateHz_ = std::max(rateHz, 1);
    outRateHz_ = 0;  // the filter is chosen at the first mix, when the output rate is known
    filter_.reset();
    gainL_ = gainLeft;
    gainR_ = gainRight;
    queue_.clear();
    hist_.clear();
    histBase_ = 0;
    realEnd_ = -1;
    out_ = 0;
    ended_ = false;
    delay_ = -1;
    stopIn_ = -1;
    active_ = true;
}

void SampleVoice::queue(const std::uint8_t *data, std::uint32_t size, int repeats) {
    if (!active_ || ended_ || !data || size == 0 || repeats == 0) return;
    queue_.push_back(Chunk{data, size, repeats});
}

void SampleVoice::endInput() {
    ended_ = true;
}

void SampleVoice::stop() {
    // What was played before the stop is heard to the end of the delay.
    if (delay_ < 0 || !active_) {
        cut();
        return;
    }
    if (stopIn_ >= 0) return;
    stopIn_ = latency_;
    // Take now the input the frames before the cut still need: the caller may
    // reuse its memory as soon as the sample is stopped.
    const PolyphaseFilter &f = *filter_;
    std::int64_t lastOut = out_ + std::max<std::int64_t>(0, stopIn_ - delay_);
    std::int64_t needed = lastOut * f.down() / f.up() - f.halfTaps() + f.taps();
    while (histBase_ + static_cast<std::int64_t>(hist_.size()) <= needed &&
           pull(kPullSamples) > 0) {
    }
    queue_.clear();
}

void SampleVoice::cut() {
    active_ = false;
    queue_.clear();
}

std::size_t SampleVoice::pull(std::size_t max) {
    std::size_t got = 0;
    while (got < max && !queue_.empty()) {
        Chunk &c = queue_.front();
        std::size_t n = std::min<std::size_t>(max - got, c.size - c.pos);
        for (std::size_t i = 0; i < n; ++i)
            hist_.push_back((static_cast<int>(c.data[c.pos + i]) - 128) / 128.0f);
        got += n;
        c.pos += static_cast<std::uint32_t>(n);
        if (c.pos == c.size) {
            c.pos = 0;
            if (c.repeats != kForever && --c.repeats == 0) queue_.pop_front();
        }
    }
    return got;
}

bool SampleVoice::next(float &out) {
    const PolyphaseFilter &f = *filter_;
    std::int64_t pos = out_ * f.down();
    std::int64_t q = pos / f.up(), r = pos % f.up();
    std::int64_t first = q - f.halfTaps() + 1, last = first + f.taps() - 1;
    if (realEnd_ >= 0 && first >= realEnd_) {
        active_ = false;  // the tail has rung out
        return false;
    }
    while (histBase_ + static_cast<std::int64_t>(hist_.size()) <= last) {
        if (pull(kPullSamples)) continue;
        if (!ended_) return false;  // the data has not come yet
        if (realEnd_ < 0) realEnd_ = histBase_ + static_cast<std::int64_t>(hist_.size());
        hist_.resize(static_cast<std::size_t>(last - histBase_ + 1),
                     0.0f);  // silence after the end
    }
    const float *x = hist_.data() + (first - histBase_);
    const float *c = f.phase(r);
    // Eight running sums, so the compiler can keep them in one vector register.
    float acc[PolyphaseFilter::kTapBlock] = {};
    for (int k = 0; k < f.taps(); k += PolyphaseFilter::kTapBlock)
        for (int j = 0; j < PolyphaseFilter::kTapBlock; ++j) acc[j] += x[k + j] * c[k + j];
    out = ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
    ++out_;
    if (static_cast<std::size_t>(first - histBase_) > kTrimSamples) {
        hist_.erase(hist_.begin(), hist_.begin() + static_cast<std::ptrdiff_t>(first - histBase_));
        histBase_ = first;
    }
    return true;
}

void SampleVoice::mixInto(std::span<std::int32_t> mix, int frames, int rateHz) {
    if (!active_) return;
    if (!filter_ || outRateHz_ != rateHz) {
        outRateHz_ = rateHz;
        filter_ = PolyphaseFilter::forRates(rateHz_, rateHz);
        if (delay_ < 0) {
            delay_ = latency_ = delayFor(*filter_);
            // The signal starts at input 0 with silence before it.
            histBase_ = -filter_->halfTaps();
            hist_.assign(static_cast<std::size_t>(filter_->halfTaps()), 0.0f);
        }
    }
    std::int64_t stopAt = -1;  // frames of this block before the stop lands
    if (stopIn_ >= 0) {
        stopAt = stopIn_;
        frames = static_cast<int>(std::min<std::int64_t>(frames, stopIn_));
        stopIn_ -= frames;
        if (stopIn_ == 0) {
            active_ = false;
            queue_.clear();
        }
    }
    int skip = static_cast<int>(std::min<std::int64_t>(delay_, frames));
    delay_ -= skip;
    const float l = gainL_ * kFullScale, r = gainR_ * kFullScale;
    for (int i = skip; i < frames; ++i) {
        float v;
        if (!next(v)) break;
        // A stop fades out over its last frames instead of clicking.
        if (stopAt >= 0 && stopAt - i <= kStopFadeFrames)
            v *= static_cast<float>(stopAt - i - 1) / kStopFadeFrames;
        mix[static_cast<std::size_t>(2 * i)] += static_cast<std::int32_t>(std::nearbyint(v * l));
        mix[static_cast<std::size_t>(2 * i + 1)] +=
            static_cast<std::int32_t>(std::nearbyint(v * r));
    }
}

}  // namespace vpc
