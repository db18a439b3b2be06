#include "platform/soundkit/pc_speaker.h"

#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"

namespace vpc {

namespace {
constexpr std::uint16_t kPortCounter2 = 0x42;
constexpr std::uint16_t kPortTimerMode = 0x43;
constexpr std::uint16_t kPortControlB = 0x61;
constexpr std::uint8_t kGateBit = 0x01, kDataBit = 0x02;
}  // namespace

PcSpeaker::PcSpeaker(Machine &m) : mixer_(m.device<Mixer>()) {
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
    // Port 61h belongs to the keyboard controller; the speaker only listens to it.
    m.ports().watch(kPortControlB, kPortControlB, [this](std::uint16_t, std::uint8_t v) {
        port61_ = v;
        apply();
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

void PcSpeaker::setTone(int frequencyHz) {
    mixer_.catchUp();
    frequencyHz_ = frequencyHz;
    on_ = frequencyHz > 0;
}

void PcSpeaker::off() {
    mixer_.catchUp();
    on_ = false;
}

void PcSpeaker::mixInto(std::span<std::int32_t> mix, int frames, int rateHz) {
    if (!sounding()) return;
    // Above half the output rate a square wave is only aliasing: stay silent.
    if (frequencyHz_ * 2 >= rateHz) return;
    double step = static_cast<double>(frequencyHz_) / rateHz;
    for (int i = 0; i < frames; ++i) {
        std::int32_t v = phase_ < 0.5 ? kLevel : -kLevel;
        mix[2 * i] += v;
        mix[2 * i + 1] += v;
        phase_ += step;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

}  // namespace vpc
