// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver (INT 33h) and the mouse behind it.
//
// Functions as the driver offers them: 00h reset, 03h position and buttons,
// 07h/08h ranges, 0Ch event handler with its condition mask, 21h software
// reset. The host moves the mouse in the driver's coordinates and presses its
// buttons; the driver calls the program's handler at interrupt time with the
// condition bits of what happened. Absent unless the host has a mouse.
#pragma once

#include <cstdint>

#include "platform/machine/device.h"

namespace vpc {

class Machine;

// Condition bits of the event handler (function 0Ch).
inline constexpr std::uint16_t kMouseMoved = 0x01, kMouseLeftDown = 0x02, kMouseLeftUp = 0x04,
                               kMouseRightDown = 0x08, kMouseRightUp = 0x10,
                               kMouseMiddleDown = 0x20, kMouseMiddleUp = 0x40;
// Button state bits.
inline constexpr std::uint16_t kMouseLeft = 0x01, kMouseRight = 0x02, kMouseMiddle = 0x04;

inline constexpr std::uint16_t kMouseDriverPresent = 0xFFFF;

using MouseHandler = void (*)(std::uint16_t conditions, std::uint16_t buttons, std::int16_t x,
                              std::int16_t y);

class MouseDriver : public Device {
  public:
    explicit MouseDriver(Machine &m);
    ~MouseDriver() override;

    // Whether a mouse and its driver are there (the host decides; default yes).
    void setInstalled(bool on) { installed_ = on; }
    bool installed() const { return installed_; }

    // 00h: resets the driver; returns 0xFFFF and the number of buttons, or 0
    // when no driver is installed.
    std::uint16_t reset(std::uint16_t *buttons);
    // 03h
    void status(std::uint16_t *buttons, std::int16_t *x, std::int16_t *y) const;
    // 04h
    void setPosition(std::int16_t x, std::int16_t y);
    // 07h, 08h: the pointer is kept inside; a reversed pair is put in order.
    void setHorizontalRange(std::int16_t min, std::int16_t max);
    void setVerticalRange(std::int16_t min, std::int16_t max);
    // 0Ch: the handler is called for events whose condition bit is in `mask`.
    void setHandler(std::uint16_t mask, MouseHandler handler);
    // 21h: as 00h without touching the hardware; 0x21 when no driver.
    std::uint16_t softwareReset(std::uint16_t *buttons);

    // The host's side.
    void moveTo(int x, int y);
    void press(std::uint16_t buttons);  // kMouseLeft | kMouseRight | kMouseMiddle: one event
    void release(std::uint16_t buttons);

    // The range the pointer is kept in (functions 07h/08h).
    std::int16_t minX() const { return minX_; }
    std::int16_t maxX() const { return maxX_; }
    std::int16_t minY() const { return minY_; }
    std::int16_t maxY() const { return maxY_; }
    std::int16_t x() const { return x_; }
    std::int16_t y() const { return y_; }
    std::uint16_t buttons() const { return buttons_; }

  private:
    void resetState();
    void clamp();
    void notify(std::uint16_t conditions);

    Machine &m_;
    bool installed_ = true;
    int buttonCount_ = 3;
    std::int16_t minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
    std::int16_t x_ = 320, y_ = 100;
    std::uint16_t buttons_ = 0;
    std::uint16_t mask_ = 0;
    MouseHandler handler_ = nullptr;
    std::uint64_t generation_ = 0;  // a reset drops calls already on their way
};

MouseDriver &mouse();

}  // namespace vpc
