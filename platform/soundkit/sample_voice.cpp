#include "platform/soundkit/sample_voice.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace vpc {
namespace {

constexpr int kConverter = SRC_SINC_FASTEST;
constexpr std::size_t kPullSamples = 512;
// Input samples the sinc converter needs beyond the one it is producing, with margin.
constexpr int kLookAheadSamples = 24;
constexpr float kFullScale = 32768.0f;

std::int64_t delayFor(int voiceRate, int outRate) {
    double ratio = static_cast<double>(outRate) / voiceRate;
    auto needed =
        static_cast<std::int64_t>(std::ceil(kLookAheadSamples * std::max(ratio, 1.0))) + 16;
    return std::max<std::int64_t>(SampleVoice::kLatencyFrames, needed);
}

}  // namespace

SampleVoice::SampleVoice() {
    int err = 0;
    src_ = src_new(kConverter, 1, &err);
}

SampleVoice::~SampleVoice() {
    if (src_) src_delete(static_cast<SRC_STATE *>(src_));
}

void SampleVoice::start(int rateHz, float gainLeft, float gainRight) {
    if (src_) src_reset(static_cast<SRC_STATE *>(src_));
    rateHz_ = std::max(rateHz, 1);
    gainL_ = gainLeft;
    gainR_ = gainRight;
    queue_.clear();
    in_.clear();
    inUsed_ = 0;
    out_.clear();
    outPos_ = 0;
    ended_ = false;
    flushed_ = false;
    delay_ = -1;  // fixed at the first mix, when the output rate is known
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
        active_ = false;
        queue_.clear();
        return;
    }
    if (stopIn_ < 0) stopIn_ = latency_;
}

std::size_t SampleVoice::pull(std::size_t max) {
    in_.clear();
    inUsed_ = 0;
    while (in_.size() < max && !queue_.empty()) {
        Chunk &c = queue_.front();
        std::size_t n = std::min<std::size_t>(max - in_.size(), c.size - c.pos);
        for (std::size_t i = 0; i < n; ++i)
            in_.push_back((static_cast<int>(c.data[c.pos + i]) - 128) / 128.0f);
        c.pos += static_cast<std::uint32_t>(n);
        if (c.pos == c.size) {
            c.pos = 0;
            if (c.repeats != kForever && --c.repeats == 0) queue_.pop_front();
        }
    }
    return in_.size();
}

void SampleVoice::produce(std::size_t want, int rateHz) {
    if (outPos_ > 0 && outPos_ * 2 >= out_.size()) {
        out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outPos_));
        outPos_ = 0;
    }
    auto *state = static_cast<SRC_STATE *>(src_);
    while (out_.size() - outPos_ < want && !flushed_ && state) {
        if (inUsed_ == in_.size()) pull(kPullSamples);
        bool dry = inUsed_ == in_.size();  // nothing more queued for now
        bool last = dry && ended_;
        std::size_t room = want - (out_.size() - outPos_) + 64;
        std::size_t base = out_.size();
        out_.resize(base + room);
        SRC_DATA d{};
        d.data_in = in_.data() + inUsed_;
        d.input_frames = static_cast<long>(in_.size() - inUsed_);
        d.data_out = out_.data() + base;
        d.output_frames = static_cast<long>(room);
        d.src_ratio = static_cast<double>(rateHz) / rateHz_;
        d.end_of_input = last ? 1 : 0;
        if (src_process(state, &d) != 0) {
            out_.resize(base);
            flushed_ = true;
            return;
        }
        inUsed_ += static_cast<std::size_t>(d.input_frames_used);
        out_.resize(base + static_cast<std::size_t>(d.output_frames_gen));
        if (d.output_frames_gen == 0) {
            if (last) flushed_ = true;
            if (dry) return;  // what the converter holds needs data that has not come yet
        }
    }
}

void SampleVoice::mixInto(std::span<std::int32_t> mix, int frames, int rateHz) {
    if (!active_) return;
    if (delay_ < 0) delay_ = latency_ = delayFor(rateHz_, rateHz);
    if (stopIn_ >= 0) {
        frames = static_cast<int>(std::min<std::int64_t>(frames, stopIn_));
        stopIn_ -= frames;
        if (stopIn_ == 0) {
            active_ = false;
            queue_.clear();
        }
    }
    int skip = static_cast<int>(std::min<std::int64_t>(delay_, frames));
    delay_ -= skip;
    std::size_t need = static_cast<std::size_t>(frames - skip);
    if (need == 0) return;
    produce(need, rateHz);
    std::size_t have = std::min(need, out_.size() - outPos_);
    const float l = gainL_ * kFullScale, r = gainR_ * kFullScale;
    for (std::size_t i = 0; i < have; ++i) {
        float v = out_[outPos_ + i];
        std::size_t k = (static_cast<std::size_t>(skip) + i) * 2;
        mix[k] += static_cast<std::int32_t>(std::lrintf(v * l));
        mix[k + 1] += static_cast<std::int32_t>(std::lrintf(v * r));
    }
    outPos_ += have;
    if (flushed_ && outPos_ == out_.size()) active_ = false;
}

}  // namespace vpc
