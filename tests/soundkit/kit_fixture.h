// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with a headless host that keeps every mixed frame, for tests of
// the kit's sound output.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"
#include "platform/soundkit/sample_voice.h"

namespace kittest {

class RecordingHost : public vpc::HeadlessHost {
  public:
    void audio(vpc::Machine &, std::span<const std::int16_t> s) override {
        frames.insert(frames.end(), s.begin(), s.end());
    }
    std::vector<std::int16_t> frames;  // interleaved stereo
};

struct KitMachine {
    explicit KitMachine(vpc::MachineProfile p = {}) : machine(host, p) {
        vpc::setCurrentMachine(&machine);
    }
    ~KitMachine() { vpc::setCurrentMachine(nullptr); }

    // Lets virtual time run to `t`, running every event on the way, then mixes up to it.
    void runTo(vpc::Nanos t) {
        if (t > machine.now()) machine.advance(t - machine.now());
        vpc::mixer().catchUp();
    }
    // Left channel of output frame n.
    int left(std::int64_t n) const { return host.frames[static_cast<std::size_t>(2 * n)]; }
    std::int64_t frames() const { return static_cast<std::int64_t>(host.frames.size() / 2); }

    RecordingHost host;
    vpc::Machine machine;
};

// Output frame at which sound started at virtual time t is heard.
inline std::int64_t heardAt(vpc::Nanos t) {
    return vpc::Mixer::frameAt(t) + vpc::SampleVoice::kLatencyFrames;
}

// Unsigned 8-bit sine data.
inline std::vector<std::uint8_t> sine8(int samples, double hz, int rate, double amplitude = 100.0,
                                       int phaseStart = 0) {
    std::vector<std::uint8_t> d(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            std::lround(128.0 + amplitude * std::sin(2 * M_PI * hz * (i + phaseStart) / rate)));
    return d;
}

// Runs of output frames whose left channel exceeds `threshold`, separated by
// at least `gap` quiet frames: the bursts of sound in the output.
inline int countBursts(const KitMachine &k, std::int64_t from, std::int64_t to, int threshold,
                       int gap) {
    int bursts = 0;
    std::int64_t quiet = gap;
    for (std::int64_t n = from; n < to && n < k.frames(); ++n) {
        if (std::abs(k.left(n)) > threshold) {
            if (quiet >= gap) ++bursts;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return bursts;
}

}  // namespace kittest
