// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/mouse.h"

#include <algorithm>
#include <utility>

#include "platform/machine/machine.h"

namespace vpc {

MouseDriver::MouseDriver(Machine &m) : m_(m) {}
MouseDriver::~MouseDriver() {
    ++generation_;
}

// The driver's state after a reset: the virtual screen of 640 x 200, the
// pointer in its middle, no handler.
void MouseDriver::resetState() {
    minX_ = 0;
    maxX_ = 639;
    minY_ = 0;
    maxY_ = 199;
    x_ = 320;
    y_ = 100;
    mask_ = 0;
    handler_ = nullptr;
    ++generation_;
}

std::uint16_t MouseDriver::reset(std::uint16_t *buttons) {
    if (!installed_) {
        if (buttons) *buttons = 0;
        return 0;
    }
    resetState();
    if (buttons) *buttons = static_cast<std::uint16_t>(buttonCount_);
    return kMouseDriverPresent;
}

std::uint16_t MouseDriver::softwareReset(std::uint16_t *buttons) {
    if (!installed_) return 0x21;
    return reset(buttons);
}

void MouseDriver::status(std::uint16_t *buttons, std::int16_t *x, std::int16_t *y) const {
    if (buttons) *buttons = installed_ ? buttons_ : 0;
    if (x) *x = x_;
    if (y) *y = y_;
}

void MouseDriver::clamp() {
    x_ = std::clamp(x_, minX_, maxX_);
    y_ = std::clamp(y_, minY_, maxY_);
}

void MouseDriver::setPosition(std::int16_t x, std::int16_t y) {
    x_ = x;
    y_ = y;
    clamp();
}

void MouseDriver::setHorizontalRange(std::int16_t min, std::int16_t max) {
    if (min > max) std::swap(min, max);
    minX_ = min;
    maxX_ = max;
    clamp();
}

void MouseDriver::setVerticalRange(std::int16_t min, std::int16_t max) {
    if (min > max) std::swap(min, max);
    minY_ = min;
    maxY_ = max;
    clamp();
}

void MouseDriver::setHandler(std::uint16_t mask, MouseHandler handler) {
    mask_ = mask;
    handler_ = handler;
}

// The handler runs at interrupt time with the state as it was at the event.
void MouseDriver::notify(std::uint16_t conditions) {
    if (!handler_ || !(conditions & mask_)) return;
    MouseHandler h = handler_;
    std::uint16_t b = buttons_;
    std::int16_t x = x_, y = y_;
    std::uint64_t gen = generation_;
    m_.events().addAt(m_.now(), [this, h, conditions, b, x, y, gen] {
        if (gen == generation_) h(conditions, b, x, y);
    });
}

void MouseDriver::moveTo(int x, int y) {
    if (!installed_) return;
    std::int16_t oldX = x_, oldY = y_;
    x_ = static_cast<std::int16_t>(std::clamp<int>(x, minX_, maxX_));
    y_ = static_cast<std::int16_t>(std::clamp<int>(y, minY_, maxY_));
    if (x_ != oldX || y_ != oldY) notify(kMouseMoved);
}

namespace {
// Condition bits of buttons going down; shifted left by one, going up.
std::uint16_t downConditions(std::uint16_t buttons) {
    return static_cast<std::uint16_t>(((buttons & kMouseLeft) ? kMouseLeftDown : 0) |
                                      ((buttons & kMouseRight) ? kMouseRightDown : 0) |
                                      ((buttons & kMouseMiddle) ? kMouseMiddleDown : 0));
}
}  // namespace

void MouseDriver::press(std::uint16_t button) {
    if (!installed_) return;
    if (buttonCount_ < 3) button &= ~kMouseMiddle;
    std::uint16_t fresh = button & ~buttons_ & 7;
    if (!fresh) return;
    buttons_ |= fresh;
    notify(downConditions(fresh));
}

void MouseDriver::release(std::uint16_t button) {
    if (!installed_) return;
    std::uint16_t gone = button & buttons_ & 7;
    if (!gone) return;
    buttons_ &= ~gone;
    notify(static_cast<std::uint16_t>(downConditions(gone) << 1));
}

MouseDriver &mouse() {
    return pc().device<MouseDriver>();
}

}  // namespace vpc
