// SPDX-License-Identifier: GPL-3.0-or-later
// One voice of digital sound: unsigned 8-bit mono data at its own rate,
// resampled to the mixer's rate (polyphase windowed sinc).
//
// The voice plays a queue of buffers as one continuous signal, so data queued
// while the previous buffer still sounds follows it without a gap. Data is
// read from the caller's memory shortly before it sounds, as a DMA channel
// would read it.
//
// The resampler looks PolyphaseFilter::kHalfTaps input samples ahead. So that data queued at the
// exact moment the previous buffer ends still arrives in time, every voice
// sounds kLatencyFrames output frames after its virtual time (a fixed delay
// of about 5.8 ms, the same for every rate of 4000 Hz and up; slower data
// needs a longer look ahead and gets a longer delay).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "platform/soundkit/audio_source.h"
#include "platform/soundkit/polyphase_filter.h"

namespace vpc {

class SampleVoice : public AudioSource {
  public:
    static constexpr int kLatencyFrames = 256;
    static constexpr int kForever = -1;

    SampleVoice();
    ~SampleVoice() override;
    SampleVoice(const SampleVoice &) = delete;
    SampleVoice &operator=(const SampleVoice &) = delete;

    // Starts a new signal at `rateHz` (any earlier one is dropped). Gains are
    // linear, 1.0 = full scale. The first queued sample sounds kLatencyFrames
    // after the next mixed frame.
    void start(int rateHz, float gainLeft, float gainRight);
    // Appends `data` played `repeats` times (kForever: until stopped).
    void queue(const std::uint8_t *data, std::uint32_t size, int repeats);
    // No more data will come: the resampler's tail plays out, then the voice is idle.
    void endInput();
    // Silence from the sound of the present on (kLatencyFrames from the next mixed frame).
    void stop();
    // Silence at once, with no tail (the driver is closing).
    void cut();
    // Something is still to be heard (queued data or the resampler's tail).
    bool active() const { return active_; }

    void mixInto(std::span<std::int32_t> mix, int frames, int rateHz) override;

  private:
    struct Chunk {
        const std::uint8_t *data;
        std::uint32_t size;
        int repeats;
        std::uint32_t pos = 0;
    };
    // Appends up to `max` queued input samples to the history; returns how many.
    std::size_t pull(std::size_t max);
    // The next output frame, or false when its input has not come yet.
    bool next(float &out);

    std::shared_ptr<const PolyphaseFilter> filter_;
    int rateHz_ = 0;
    int outRateHz_ = 0;
    float gainL_ = 1.0f, gainR_ = 1.0f;
    bool active_ = false;
    bool ended_ = false;        // no more input will come
    std::int64_t delay_ = 0;    // frames of silence still to give before the signal
    std::int64_t latency_ = 0;  // the voice's delay
    std::int64_t stopIn_ = -1;  // frames still to give after a stop
    std::deque<Chunk> queue_;
    std::vector<float> hist_;    // input samples from index histBase_ on
    std::int64_t histBase_ = 0;  // input index of hist_[0] (negative: silence before the start)
    std::int64_t realEnd_ = -1;  // input index after the last real sample, once ended
    std::int64_t out_ = 0;       // next output frame of the signal
};

}  // namespace vpc
