#include "platform/host/audio_ring.h"

#include <algorithm>

namespace vpc {

AudioRing::AudioRing(std::size_t capacityFrames)
    : data_((capacityFrames + 1) * 2, 0), capacity_(capacityFrames) {}

std::size_t AudioRing::buffered() const {
    std::size_t h = head_.load(std::memory_order_acquire);
    std::size_t t = tail_.load(std::memory_order_acquire);
    return (t + capacity_ + 1 - h) % (capacity_ + 1);
}

std::size_t AudioRing::push(std::span<const std::int16_t> in) {
    const std::size_t slots = capacity_ + 1;
    std::size_t frames = in.size() / 2;
    std::size_t t = tail_.load(std::memory_order_relaxed);
    std::size_t h = head_.load(std::memory_order_acquire);
    std::size_t free = capacity_ - (t + slots - h) % slots;
    frames = std::min(frames, free);
    for (std::size_t i = 0; i < frames; ++i) {
        data_[t * 2] = in[i * 2];
        data_[t * 2 + 1] = in[i * 2 + 1];
        t = (t + 1) % slots;
    }
    tail_.store(t, std::memory_order_release);
    return frames;
}

std::size_t AudioRing::pop(std::span<std::int16_t> out, std::size_t maxLatency) {
    const std::size_t slots = capacity_ + 1;
    std::size_t want = out.size() / 2;
    std::size_t h = head_.load(std::memory_order_relaxed);
    std::size_t t = tail_.load(std::memory_order_acquire);
    std::size_t have = (t + slots - h) % slots;
    if (have > maxLatency) {
        h = (h + (have - maxLatency)) % slots;
        have = maxLatency;
    }
    std::size_t n = std::min(want, have);
    for (std::size_t i = 0; i < n; ++i) {
        out[i * 2] = data_[h * 2];
        out[i * 2 + 1] = data_[h * 2 + 1];
        h = (h + 1) % slots;
    }
    head_.store(h, std::memory_order_release);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n * 2), out.end(), 0);
    return n;
}

}  // namespace vpc
