// SPDX-License-Identifier: GPL-3.0-or-later
// The main event loop and its input handlers; the loop never returns.
#pragma once

#include "player/events/events.h"

// The mask of events the loop takes: mouse down, key down and repeat, timer, schedule.
constexpr std::uint16_t kLoopEventMask = 0xB5;

[[noreturn]] void EventLoop();
// One pass of the loop: takes at most one event and handles it, then redraws
// the pointer. Returns the event's code (0 when the queue was empty).
int EventLoopPass();
// Nothing the running shot started can change anything before input comes:
// no time-out, timer or counter to fire, no animation or sound that ends
// still going (ones that repeat for ever do not count), no joystick polled.
bool OnlyInputCanChangeAnything();

void MouseEvent(SysEvent *event);
void KeyEvent(SysEvent *event);
void AnimEvent(SysEvent *event);
void TimeOutEvent(SysEvent *event);
