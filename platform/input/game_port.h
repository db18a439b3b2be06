// SPDX-License-Identifier: GPL-3.0-or-later
// The game port at 0x201 with one analogue stick and its two buttons.
//
//   write      any value starts the four axis one-shots
//   read       bit 0 X, bit 1 Y: high while the axis' one-shot runs
//              bits 2, 3 (second stick, no pots): always high
//              bit 4 button A, bit 5 button B: low while held
//              bits 6, 7 (second stick's buttons): high
//
// A one-shot's length is counted in port reads, proportional to the stick's
// position: kCentreReads at rest, kReadsPerStep more or fewer per step of the
// host's -100..100. With no device on the port every bit reads high. A stick
// is plugged in at start when the profile says so, or, by default, when the
// host has a joystick.
// Reads cost bus time (kReadNanos each); it is charged to the machine at the
// next write, outside interrupt time.
#pragma once

#include <cstdint>

#include "platform/machine/device.h"
#include "platform/machine/time.h"

namespace vpc {

class Machine;

inline constexpr std::uint16_t kGamePortAddress = 0x201;

class GamePort : public Device {
  public:
    static constexpr int kCentreReads = 300;
    static constexpr int kReadsPerStep = 2;
    static constexpr Nanos kReadNanos = 1000;  // one ISA bus read

    explicit GamePort(Machine &m);

    void connect(bool on) { connected_ = on; }
    bool connected() const { return connected_; }
    // Stick position, each axis -100 (left, up) .. 100 (right, down); clamped.
    void setStick(int x, int y);
    void setButtons(bool a, bool b) {
        buttonA_ = a;
        buttonB_ = b;
    }

    // One-shot length of an axis at a stick position, in reads.
    static std::uint32_t axisReads(int position) {
        return static_cast<std::uint32_t>(kCentreReads + kReadsPerStep * position);
    }

  private:
    std::uint8_t read();
    void write();

    Machine &m_;
    bool connected_ = false;
    int x_ = 0, y_ = 0;
    bool buttonA_ = false, buttonB_ = false;
    bool running_ = false;     // the one-shots were started
    std::uint32_t reads_ = 0;  // reads since the last write
    std::uint64_t unchargedReads_ = 0;
};

GamePort &gamePort();

}  // namespace vpc
