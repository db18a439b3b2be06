// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/audio_ring.h"

#include <algorithm>
#include <cstring>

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
    std::size_t t = tail_.load(std::memory_order_relaxed);
    std::size_t h = head_.load(std::memory_order_acquire);
    std::size_t free = capacity_ - (t + slots - h) % slots;
    const std::size_t frames = std::min(in.size() / 2, free);
    // At most two runs: up to the end of the storage, then from its start.
    std::size_t first = std::min(frames, slots - t);
    std::memcpy(&data_[t * 2], in.data(), first * 2 * sizeof(std::int16_t));
    std::memcpy(data_.data(), in.data() + first * 2, (frames - first) * 2 * sizeof(std::int16_t));
    tail_.store((t + frames) % slots, std::memory_order_release);
    return frames;
}

std::size_t AudioRing::pop(std::span<std::int16_t> out, std::size_t maxLatency, std::size_t prime) {
    const std::size_t slots = capacity_ + 1;
    std::size_t want = out.size() / 2;
    std::size_t h = head_.load(std::memory_order_relaxed);
    std::size_t t = tail_.load(std::memory_order_acquire);
    std::size_t have = (t + slots - h) % slots;
    if (have > maxLatency) {
        h = (h + (have - maxLatency)) % slots;
        have = maxLatency;
    }
    if (dry_ && have < std::max<std::size_t>(prime, 1)) {
        head_.store(h, std::memory_order_release);
        std::fill(out.begin(), out.end(), 0);
        return 0;
    }
    std::size_t n = std::min(want, have);
    if (dry_) starts_.fetch_add(1, std::memory_order_release);
    dry_ = n < want;
    std::size_t first = std::min(n, slots - h);
    std::memcpy(out.data(), &data_[h * 2], first * 2 * sizeof(std::int16_t));
    std::memcpy(out.data() + first * 2, data_.data(), (n - first) * 2 * sizeof(std::int16_t));
    head_.store((h + n) % slots, std::memory_order_release);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n * 2), out.end(), 0);
    return n;
}

}  // namespace vpc
