// SPDX-License-Identifier: GPL-3.0-or-later
// The game port read as counts: after a write the axis bits stay high for a
// time that follows the stick's position, so the number of reads during which
// a bit is high measures that axis.
#include "common/gameport.h"

#include "platform/machine/machine.h"

std::int16_t JoyX1 = 0, JoyY1 = 0, JoyX2 = 0, JoyY2 = 0;
std::int16_t JoyLeft = 240, JoyRight = 280, JoyUp = 240, JoyDown = 280;
std::uint16_t JoyLoops = 0;
std::int16_t JoyXCount = 0, JoyYCount = 0;
std::int16_t JoyBits = 0;

namespace {

constexpr std::uint16_t kGamePort = 0x201;
constexpr std::uint8_t kAxisX = 0x01, kAxisY = 0x02, kButtonA = 0x10, kButtonB = 0x20;
constexpr int kLoopMargin = 40;

void Measure(std::uint16_t reads) {
    JoyXCount = 0;
    JoyYCount = 0;
    vpc::outp(kGamePort, 0);
    for (std::uint16_t i = 0; i < reads; ++i) {
        std::uint8_t b = vpc::inp(kGamePort);
        if (b & kAxisX) ++JoyXCount;
        if (b & kAxisY) ++JoyYCount;
    }
}

// A fresh look at button A after restarting the port and letting it settle.
bool ButtonAHeld() {
    vpc::outp(kGamePort, 0);
    vpc::pc().idle();
    return !(vpc::inp(kGamePort) & kButtonA);
}

// Both axes high for the whole measurement: nothing is connected.
bool NoDevice() {
    return JoyXCount == kJoyMeasureReads && JoyYCount == kJoyMeasureReads;
}

void ClearCorners() {
    JoyX1 = JoyY1 = JoyX2 = JoyY2 = 0;
}

// limit > 0: give up after that many measurements whatever the port shows
// (the installer's upper-left step); otherwise only when no device answers.
int MeasureCorner(std::int16_t &x, std::int16_t &y, int limit) {
    while (ButtonAHeld()) {
    }
    int left = limit;
    int silent = 0;
    for (;;) {
        Measure(kJoyMeasureReads);
        x = JoyXCount;
        y = JoyYCount;
        if (ButtonAHeld()) return 0;
        if (limit > 0) {
            if (--left == 0) break;
        } else {
            silent = NoDevice() ? silent + 1 : 0;
            if (silent >= kJoyGiveUpMeasurements) break;
        }
    }
    ClearCorners();
    return 1;
}

// After a read in which both axes stayed high: a stick pushed to its lower
// right lets at least one of them fall within as many reads again (its counts
// are at most about twice the centre's, JoyLoops is 1.25 times it); an empty
// port never does.
bool AnAxisFalls() {
    for (std::uint16_t i = 0; i < JoyLoops; ++i)
        if ((vpc::inp(kGamePort) & (kAxisX | kAxisY)) != (kAxisX | kAxisY)) return true;
    return false;
}

int ReadPad() {
    JoyXCount = 0;
    JoyYCount = 0;
    JoyBits = 0;
    vpc::outp(kGamePort, 0);
    for (std::uint16_t i = 0; i < JoyLoops; ++i) {
        std::uint8_t b = vpc::inp(kGamePort);
        if (b & kAxisX) ++JoyXCount;
        if (b & kAxisY) ++JoyYCount;
    }
    // Both axes timed out and stay high: nothing is on the port (an unplugged
    // stick reads all ones), which is no direction and no button.
    if (JoyLoops > 0 && JoyXCount == JoyLoops && JoyYCount == JoyLoops && !AnAxisFalls())
        return JoyBits;
    if (JoyXCount < JoyLeft)
        JoyBits |= JOY_LEFT;
    else if (JoyXCount > JoyRight)
        JoyBits |= JOY_RIGHT;
    if (JoyYCount < JoyUp)
        JoyBits |= JOY_UP;
    else if (JoyYCount > JoyDown)
        JoyBits |= JOY_DOWN;
    std::uint8_t b = vpc::inp(kGamePort);
    if (!(b & kButtonA)) JoyBits |= JOY_BUTTON_A;
    if (!(b & kButtonB)) JoyBits |= JOY_BUTTON_B;
    return JoyBits;
}

// m = lo + (hi - lo) / 2 with an unsigned halving; thresholds m -/+ m / 4.
void CalibrateAxis(std::int16_t &lo, std::int16_t &hi, std::int16_t &low, std::int16_t &high) {
    std::uint16_t span = static_cast<std::uint16_t>(hi - lo);
    std::int16_t m = static_cast<std::int16_t>(lo + static_cast<std::uint16_t>(span / 2));
    std::int16_t q = static_cast<std::int16_t>(m / 4);
    lo = low = static_cast<std::int16_t>(m - q);
    hi = high = static_cast<std::int16_t>(m + q);
}

}  // namespace

int MeasureUpperLeft() {
    return MeasureCorner(JoyX1, JoyY1, 0);
}
int MeasureLowerRight() {
    return MeasureCorner(JoyX2, JoyY2, 0);
}

void SetGamePad(std::int16_t x1, std::int16_t x2, std::int16_t y1, std::int16_t y2) {
    JoyX1 = x1;
    JoyX2 = x2;
    JoyY1 = y1;
    JoyY2 = y2;
}

void CalibrateGamePad() {
    CalibrateAxis(JoyX1, JoyX2, JoyLeft, JoyRight);
    CalibrateAxis(JoyY1, JoyY2, JoyUp, JoyDown);
    std::int16_t larger = JoyRight > JoyDown ? JoyRight : JoyDown;
    JoyLoops = static_cast<std::uint16_t>(larger + kLoopMargin);
}

void ResetGamePort() {
    JoyX1 = JoyY1 = JoyX2 = JoyY2 = 0;
    JoyLeft = JoyUp = 240;
    JoyRight = JoyDown = 280;
    JoyLoops = 0;
    JoyXCount = JoyYCount = 0;
    JoyBits = 0;
}

int ReadGamePad() {
    // The counts must not be disturbed: the whole read runs with interrupts
    // off (nothing interrupts on the virtual PC, so this is the structure only).
    return ReadPad();
}

namespace inst {
int MeasureUpperLeft() {
    return MeasureCorner(JoyX1, JoyY1, kJoyGiveUpMeasurements);
}
int ReadGamePad() {
    return ReadPad();
}
}  // namespace inst
