// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm beep heard whole: a key released while it sounds (the keyboard
// handler acknowledging through port 61h) leaves the speaker alone.
#include <sndfile.h>

#include <cstdlib>

#include "installer_fixture.h"
#include "platform/soundkit/mixer.h"

namespace installer_test {
namespace {

struct Tone {
    double startMs = 0, lengthMs = 0, hz = 0;
};

// Runs of sound in the left channel, split where the period changes or where
// the signal rests longer than 20 ms.
std::vector<Tone> Tones(const std::vector<short> &left, int rate) {
    std::vector<Tone> out;
    std::vector<std::size_t> rises;
    bool low = false;
    for (std::size_t n = 0; n < left.size(); ++n) {
        if (left[n] < -1000) low = true;
        if (low && left[n] > 1000) {
            rises.push_back(n);
            low = false;
        }
    }
    std::size_t first = 0;
    for (std::size_t i = 1; i <= rises.size(); ++i) {
        const bool end =
            i == rises.size() || rises[i] - rises[i - 1] > static_cast<std::size_t>(rate / 50) ||
            (i >= first + 2 && std::abs(static_cast<long>(rises[i] - rises[i - 1]) -
                                        static_cast<long>(rises[i - 1] - rises[i - 2])) > 3);
        if (!end) continue;
        if (i - first >= 2) {
            const double period =
                static_cast<double>(rises[i - 1] - rises[first]) / (i - 1 - first);
            out.push_back({rises[first] * 1000.0 / rate,
                           (rises[i - 1] - rises[first] + period) * 1000.0 / rate, rate / period});
        }
        first = i;
    }
    return out;
}

TEST_F(InstallerRun, AlarmBeepSoundsFourWholeTonesWhileAKeyIsReleased) {
    const std::string wav = (root_ / "beep.wav").string();
    atStart_ = [&] {
        std::string err;
        ASSERT_TRUE(vpc::mixer().startCapture(wav, err)) << err;
    };
    vpc::MachineProfile p;
    p.cdromKBps = 150;
    // CD-ROM speed test on D:, its result, then the single-speed warning
    // beeps as the Enter that dismissed the result is released.
    EXPECT_EQ(run({"Down", "Down", "Down", "Down", "Enter", "Enter", "Enter", "Enter", "Esc"}, p),
              0);
    EXPECT_EQ(left_, 0u);
    machine_.reset();  // closes the capture
    SF_INFO info{};
    SNDFILE *f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(f, frames.data(), info.frames);
    sf_close(f);
    std::vector<short> left;
    for (std::size_t n = 0; n < frames.size(); n += static_cast<std::size_t>(info.channels))
        left.push_back(frames[n]);
    const std::vector<Tone> tones = Tones(left, info.samplerate);
    ASSERT_EQ(tones.size(), 4u);
    const double hz[] = {384, 256, 384, 256};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(tones[i].hz, hz[i], 1.0) << i;
        EXPECT_NEAR(tones[i].lengthMs, 200.0, 4.0) << i;
        if (i > 0) {
            EXPECT_NEAR(tones[i].startMs, tones[i - 1].startMs + 200.0, 4.0) << i;
        }
    }
}

}  // namespace
}  // namespace installer_test
