// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with the kit's MIDI side heard through a capture instead of the
// mixer: each catch-up renders the synths up to the present virtual time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/midi/midi_kit.h"
#include "platform/soundkit/sos.h"
#include "tools/midi/bnk_text.h"
#include "tools/midi/smf_text.h"

namespace midi_test {

inline constexpr int kRate = 44100;

class CaptureOutput : public vpc::MidiOutput {
  public:
    explicit CaptureOutput(vpc::Machine &m) : m_(m) {}
    void add(vpc::AudioSource &s) override { sources_.push_back(&s); }
    void remove(vpc::AudioSource &s) override { std::erase(sources_, &s); }
    void catchUp() override {
        std::int64_t target = m_.now() * kRate / vpc::kNanosPerSecond;
        int frames = static_cast<int>(target - frames_);
        if (frames <= 0) return;
        std::vector<std::int32_t> mix(2 * static_cast<std::size_t>(frames), 0);
        for (auto *s : sources_) s->mixInto(mix, frames, kRate);
        for (auto v : mix)
            samples.push_back(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
        frames_ = target;
    }
    std::vector<std::int16_t> samples;  // interleaved stereo

  private:
    vpc::Machine &m_;
    std::vector<vpc::AudioSource *> sources_;
    std::int64_t frames_ = 0;
};

// Peak of the left channel over [from, to) seconds.
inline int peak(const std::vector<std::int16_t> &s, double from, double to) {
    std::size_t a = static_cast<std::size_t>(from * kRate) * 2;
    std::size_t b = std::min(s.size(), static_cast<std::size_t>(to * kRate) * 2);
    int p = 0;
    for (std::size_t i = a; i < b; i += 2) p = std::max(p, std::abs(static_cast<int>(s[i])));
    return p;
}

// Times (seconds) where the sound's level jumps: 5 ms windows whose RMS is
// above `floor` and four times the window before.
inline std::vector<double> onsets(const std::vector<std::int16_t> &s, double floor = 150) {
    constexpr int kWindow = kRate / 200;
    std::vector<double> at;
    double prev = 0;
    double lastOnset = -1;
    for (std::size_t w = 0; (w + 1) * kWindow * 2 <= s.size(); ++w) {
        double sum = 0;
        for (int i = 0; i < kWindow; ++i) {
            double v = s[(w * kWindow + i) * 2];
            sum += v * v;
        }
        double rms = std::sqrt(sum / kWindow);
        double t = static_cast<double>(w * kWindow) / kRate;
        if (rms > floor && rms > 4 * prev + 1 && t - lastOnset > 0.1) {
            at.push_back(t);
            lastOnset = t;
        }
        prev = rms;
    }
    return at;
}

inline std::uint64_t hashSamples(const std::vector<std::int16_t> &s) {
    std::uint64_t h = 1469598103934665603ull;
    for (auto v : s) {
        h ^= static_cast<std::uint16_t>(v);
        h *= 1099511628211ull;
    }
    return h;
}

inline std::vector<std::uint8_t> song(const std::string &text) {
    std::vector<std::uint8_t> out;
    std::string err;
    EXPECT_TRUE(qvxtool::makeSmf(text, out, err)) << err;
    return out;
}

inline std::vector<std::uint8_t> bankFromText(const std::string &text) {
    vpc::BnkBank bank;
    std::string err;
    EXPECT_TRUE(qvxtool::parseBnkText(text, bank, err)) << err;
    return vpc::writeBnk(bank);
}

inline std::string readText(const std::string &path) {
    std::ifstream f(path);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The shipped default banks, made from their sources as the build makes them.
inline std::vector<std::uint8_t> defaultBank(const char *which) {
    return bankFromText(readText(std::string(QVX_SOURCE_DIR) + "/data/banks/" + which + ".txt"));
}

// Copies bytes into the machine's memory, as the programs hold files.
inline std::uint8_t *inMachine(vpc::Machine &m, const std::vector<std::uint8_t> &bytes) {
    auto r = m.memory().allocate(static_cast<std::uint16_t>((bytes.size() + 15) / 16));
    EXPECT_EQ(r.error, 0);
    std::uint8_t *p = m.memory().at(r.segment);
    std::copy(bytes.begin(), bytes.end(), p);
    return p;
}

class MachineTest : public ::testing::Test {
  protected:
    MachineTest() : m(host), capture(m) {
        vpc::setCurrentMachine(&m);
        m.device<vpc::MidiKit>().setOutput(&capture);
    }
    ~MachineTest() override { vpc::setCurrentMachine(nullptr); }
    // Moves virtual time on to `seconds` from power-on and renders up to it.
    void runTo(double seconds) {
        vpc::Nanos t = static_cast<vpc::Nanos>(seconds * vpc::kNanosPerSecond);
        if (t > m.now()) m.advance(t - m.now());
        capture.catchUp();
    }
    vpc::HeadlessHost host;
    vpc::Machine m;
    CaptureOutput capture;
};

}  // namespace midi_test
