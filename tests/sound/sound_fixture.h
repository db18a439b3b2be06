// SPDX-License-Identifier: GPL-3.0-or-later
// The player's digital sound on a fresh machine whose host keeps every mixed
// frame: the timer service and the stream buffers are up, as after start-up.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"
#include "platform/soundkit/sample_voice.h"
#include "player/services/services.h"
#include "player/sound/sound.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/stream.h"

namespace soundtest {

class RecordingHost : public vpc::HeadlessHost {
  public:
    void audio(vpc::Machine &, std::span<const std::int16_t> s) override {
        frames.insert(frames.end(), s.begin(), s.end());
    }
    std::vector<std::int16_t> frames;
};

class SoundTest : public ::testing::Test {
  protected:
    explicit SoundTest(vpc::MachineProfile p = {}) : machine(host, p) {
        vpc::setCurrentMachine(&machine);
        sosTIMERInitSystem(19, 0);
        TheStartup().FullDigitalAudio = 1;
        TheStartup().SBCompatible = 0;
        TheStream().XLAudioBuf = static_cast<std::uint8_t *>(dlmalloc(kXLAudioBufSize));
        TheStream().XLEffectBuf = static_cast<std::uint8_t *>(dlmalloc(kXLEffectBufSize));
    }
    ~SoundTest() override {
        SND_UnInit();
        sosTIMERUnInitSystem(0);
        vpc::setCurrentMachine(nullptr);
    }

    // Brings up a Sound Blaster 16 at its usual settings; the start-up report is dropped.
    void initCard() {
        ASSERT_EQ(SND_Init(1, 0, static_cast<std::int16_t>(0xE015), 0x220, 5, 1, "SoundBlaster16"),
                  1);
    }
    void runTo(vpc::Nanos t) {
        if (t > machine.now()) machine.advance(t - machine.now());
        vpc::mixer().catchUp();
    }
    std::string console() { return machine.console().output(); }
    int left(std::int64_t n) const { return host.frames[static_cast<std::size_t>(2 * n)]; }
    std::int64_t frames() const { return static_cast<std::int64_t>(host.frames.size() / 2); }
    static std::int64_t heardAt(vpc::Nanos t) {
        return vpc::Mixer::frameAt(t) + vpc::SampleVoice::kLatencyFrames;
    }

    RecordingHost host;
    vpc::Machine machine;
};

// Unsigned 8-bit sine, phase counted from sample `from`.
inline void fillSine(std::uint8_t *d, int n, double hz, int rate, int from = 0, double amp = 100) {
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<std::uint8_t>(
            std::lround(128 + amp * std::sin(2 * M_PI * hz * (from + i) / rate)));
}

}  // namespace soundtest
