// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/game_port.h"

#include <algorithm>

#include "platform/machine/machine.h"

namespace vpc {

GamePort::GamePort(Machine &m) : m_(m) {
    const JoystickSetting j = m_.profile().joystick;
    connected_ = j == JoystickSetting::Present ||
                 (j == JoystickSetting::FromHost && m_.host().hasJoystick());
    m_.ports().map(
        kGamePortAddress, kGamePortAddress, [this](std::uint16_t) { return read(); },
        [this](std::uint16_t, std::uint8_t) { write(); });
}

void GamePort::setStick(int x, int y) {
    x_ = std::clamp(x, -100, 100);
    y_ = std::clamp(y, -100, 100);
}

std::uint8_t GamePort::read() {
    ++unchargedReads_;
    if (!connected_) return 0xFF;
    std::uint8_t v = 0xCC;  // second stick: axes and buttons high
    if (running_) {
        if (reads_ < axisReads(x_)) v |= 0x01;
        if (reads_ < axisReads(y_)) v |= 0x02;
        if (reads_ < 0xFFFFFFFFu) ++reads_;
    }
    if (!buttonA_) v |= 0x10;
    if (!buttonB_) v |= 0x20;
    return v;
}

void GamePort::write() {
    // The reads since the last start took bus time; let it pass first, so
    // that what runs meanwhile (the tick) cannot disturb the new one-shots.
    std::uint64_t reads = unchargedReads_;
    unchargedReads_ = 0;
    if (reads && !m_.inInterrupt()) m_.advance(static_cast<Nanos>(reads) * kReadNanos);
    running_ = true;
    reads_ = 0;
}

GamePort &gamePort() {
    return pc().device<GamePort>();
}

}  // namespace vpc
