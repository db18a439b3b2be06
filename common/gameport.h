// SPDX-License-Identifier: GPL-3.0-or-later
// The game-port routines shared by the player and the installer: an analogue
// joystick or gamepad reduced to four direction bits and two buttons.
#pragma once

#include <cstdint>

// Result bits of ReadGamePad.
enum : int {
    JOY_RIGHT = 0x01,
    JOY_LEFT = 0x02,
    JOY_DOWN = 0x04,
    JOY_UP = 0x08,
    JOY_BUTTON_A = 0x10,
    JOY_BUTTON_B = 0x20,
};

// Corner measurements; after CalibrateGamePad they hold the thresholds.
extern std::int16_t JoyX1, JoyY1, JoyX2, JoyY2;
extern std::int16_t JoyLeft, JoyRight, JoyUp, JoyDown;  // 240, 280, 240, 280 until calibrated
extern std::uint16_t JoyLoops;             // port reads per pad read; 0 until calibrated
extern std::int16_t JoyXCount, JoyYCount;  // counts of the last measurement
extern std::int16_t JoyBits;               // the last ReadGamePad result

// Port reads in one corner measurement.
inline constexpr std::uint16_t kJoyMeasureReads = 9999;
// Measurements after which a corner measurement decides that nothing is on
// the game port (every read all ones), and the installer's limit for the
// upper-left corner.
inline constexpr int kJoyGiveUpMeasurements = 600;

// The player's corner measurements: wait for button A to be released, then
// measure until a measurement ends with A held; 0. They wait for a stick
// without limit, but give up when the port shows no device at all for
// kJoyGiveUpMeasurements measurements: all four corner values become 0 and
// the result is 1 (no joystick), which the caller takes as "not there".
int MeasureUpperLeft();
int MeasureLowerRight();
void SetGamePad(std::int16_t x1, std::int16_t x2, std::int16_t y1, std::int16_t y2);
// Thresholds a quarter of the way around each axis' centre, and JoyLoops.
void CalibrateGamePad();
// The corner values, thresholds and counts as a freshly loaded program has them.
void ResetGamePort();
// One read of stick and buttons (with interrupts disabled).
int ReadGamePad();

// The installer's copy: the upper-left measurement gives up after 600
// measurements without button A, zeroing the four corner values (result 1);
// the pad read leaves interrupts enabled. The rest is the same.
namespace inst {
int MeasureUpperLeft();
int ReadGamePad();
using ::CalibrateGamePad;
using ::MeasureLowerRight;
using ::SetGamePad;
}  // namespace inst
