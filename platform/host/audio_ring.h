// SPDX-License-Identifier: GPL-3.0-or-later
// A single-producer, single-consumer ring of stereo 16-bit frames between the
// main thread (the mixer) and the host's audio callback thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vpc {

class AudioRing {
  public:
    explicit AudioRing(std::size_t capacityFrames);

    // Producer. Frames that do not fit are dropped (the newest), so a stalled
    // consumer never blocks the game. Returns the frames taken.
    std::size_t push(std::span<const std::int16_t> interleaved);
    // Consumer. Fills `out` (interleaved stereo); what the ring lacks becomes
    // silence. When more than `maxLatency` frames wait, the oldest are skipped
    // first, so the delay of sound behind the game stays bounded. After the
    // ring ran dry (and at the start) it plays silence until `prime` frames
    // wait, so the sound starts again with that much in hand and a producer
    // that delivers in bursts does not leave a gap at every call. Returns the
    // frames that came from the ring.
    std::size_t pop(std::span<std::int16_t> out, std::size_t maxLatency = SIZE_MAX,
                    std::size_t prime = 0);

    std::size_t buffered() const;  // frames waiting
    // How often the sound has started: at first, and after each time the ring ran dry.
    std::uint64_t starts() const { return starts_.load(std::memory_order_acquire); }

  private:
    std::vector<std::int16_t> data_;
    std::size_t capacity_;
    std::atomic<std::size_t> head_{0};  // next frame to read (consumer)
    std::atomic<std::size_t> tail_{0};  // next frame to write (producer)
    std::atomic<std::uint64_t> starts_{0};
    bool dry_ = true;  // consumer side only
};

}  // namespace vpc
