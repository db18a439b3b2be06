// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker: a square wave from timer channel 2, switched by port 61h.
//
// Ports: 43h (timer mode: a control byte for channel 2 resets its lo/hi byte
// order), 42h (channel 2 divisor, low byte then high byte), 61h bits 0 (timer
// gate) and 1 (speaker data); both bits on sounds the tone at 1193182 Hz /
// divisor. setTone()/off() program those ports as a program's sound() and
// nosound() would.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine/device.h"
#include "platform/soundkit/audio_source.h"

namespace vpc {

class Machine;
class Mixer;
class PortBus;

class PcSpeaker : public Device, public AudioSource {
  public:
    static constexpr int kTimerClockHz = 1193182;
    static constexpr std::int32_t kLevel = 6000;  // square-wave amplitude, 16-bit scale

    explicit PcSpeaker(Machine &m);
    ~PcSpeaker() override;

    void setTone(int frequencyHz);  // sounds at once
    void off();
    bool sounding() const { return on_ && frequencyHz_ > 0; }
    int frequency() const { return frequencyHz_; }

    void mixInto(std::span<std::int32_t> mix, int frames, int rateHz) override;

  private:
    void apply();
    Mixer &mixer_;
    PortBus &ports_;
    std::uint16_t divisor_ = 0;
    bool lowNext_ = true;
    std::uint8_t port61_ = 0;
    bool on_ = false;
    int frequencyHz_ = 0;
    double phase_ = 0.0;  // 0..1 through one period
};

}  // namespace vpc
