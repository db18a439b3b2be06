// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/pc_speaker.h"

#include <cmath>

#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"

namespace vpc {

namespace {
constexpr std::uint16_t kPortCounter2 = 0x42;
constexpr std::uint16_t kPortTimerMode = 0x43;
constexpr std::uint16_t kPortControlB = 0x61;
constexpr std::uint8_t kGateBit = 0x01, kDataBit = 0x02;

// Correction near a rising edge at phase 0 of a wave advancing `dt` per frame.
double edge(double t, double dt) {
    if (t < dt) {
        double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}
}  // namespace

PcSpeaker::PcSpeaker(Machine &m) : mixer_(m.device<Mixer>()), ports_(m.ports()) {
    mixer_.addSource(this);
    m.ports().map(
        kPortCounter2, kPortTimerMode, [](std::uint16_t) -> std::uint8_t { return 0; },
        [this](std::uint16_t port, std::uint8_t v) {
            if (port == kPortTimerMode) {
                if ((v >> 6) == 2) lowNext_ = true;  // channel 2 programmed anew
                return;
            }
            if (port != kPortCounter2) return;
            if (lowNext_)
                divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | v);
            else
                divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (v << 8));
            lowNext_ = !lowNext_;
            if (lowNext_) apply();
        });
    // Port 61h belongs to the keyboard controller; the speaker only listens to
    // it. The keyboard handler's acknowledge writes leave bits 0-1 alone.
    m.ports().watch(kPortControlB, kPortControlB, [this](std::uint16_t, std::uint8_t v) {
        bool speakerBits = ((v ^ port61_) & (kGateBit | kDataBit)) != 0;
        port61_ = v;
        if (speakerBits) apply();
    });
}

PcSpeaker::~PcSpeaker() {
    mixer_.removeSource(this);
}

void PcSpeaker::apply() {
    bool on = (port61_ & (kGateBit | kDataBit)) == (kGateBit | kDataBit);
    int hz = kTimerClockHz / (divisor_ ? divisor_ : 0x10000);
    if (on == on_ && hz == frequencyHz_) return;
    mixer_.catchUp();
    on_ = on;
    frequencyHz_ = hz;
}

// As a program's sound(): channel 2 in square-wave mode, its divisor, then both
// bits of port 61h, so that port 61h reads back what sounds.
void PcSpeaker::setTone(int frequencyHz) {
    if (frequencyHz <= 0) {
        off();
        return;
    }
    int divisor = kTimerClockHz / frequencyHz;
    if (divisor < 1) divisor = 1;
    if (divisor > 0xFFFF) divisor = 0;  // 0 counts 65536
    ports_.out(kPortTimerMode, 0xB6);
    ports_.out(kPortCounter2, static_cast<std::uint8_t>(divisor & 0xFF));
    ports_.out(kPortCounter2, static_cast<std::uint8_t>(divisor >> 8));
    ports_.out(kPortControlB, ports_.in(kPortControlB) | kGateBit | kDataBit);
}

void PcSpeaker::off() {
    ports_.out(kPortControlB, ports_.in(kPortControlB) & ~(kGateBit | kDataBit) & 0xFF);
}

void PcSpeaker::mixInto(std::span<std::int32_t> mix, int frames, int rateHz) {
    if (!sounding()) return;
    // Above half the output rate a square wave is only aliasing: stay silent.
    if (frequencyHz_ * 2 >= rateHz) return;
    double step = static_cast<double>(frequencyHz_) / rateHz;
    for (int i = 0; i < frames; ++i) {
        // A square wave whose edges are smoothed over one frame (polyBLEP),
        // so high tones do not alias into noise.
        double v = phase_ < 0.5 ? 1.0 : -1.0;
        v += edge(phase_, step);
        v -= edge(phase_ < 0.5 ? phase_ + 0.5 : phase_ - 0.5, step);
        auto s = static_cast<std::int32_t>(std::lround(v * kLevel));
        mix[static_cast<std::size_t>(2 * i)] += s;
        mix[static_cast<std::size_t>(2 * i + 1)] += s;
        phase_ += step;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

}  // namespace vpc
