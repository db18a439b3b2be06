// SPDX-License-Identifier: GPL-3.0-or-later
// The system event queue, the 60 Hz tick, timers, counters and the scheduler.
//
// Three producers run at interrupt time: the keyboard interrupt, the mouse
// driver's callback and the tick. Each posts fixed-size SysEvent records into
// one 64-slot ring, which the main program empties with GetNextEvent.
#pragma once

#include <cstdint>

// Event codes; an event's bit in a mask is 1 << (code - 1).
enum : std::uint8_t {
    EVT_NONE = 0,
    EVT_MOUSEDOWN = 1,
    EVT_MOUSEUP = 2,
    EVT_KEYDOWN = 3,
    EVT_KEYUP = 4,
    EVT_KEYREPEAT = 5,
    EVT_TIMER = 6,
    EVT_COUNTER = 7,
    EVT_SCHED = 8,
};

constexpr std::uint16_t EvtBit(std::uint8_t code) {
    return static_cast<std::uint16_t>(1u << (code - 1));
}

// EvtMods bits.
enum : std::uint8_t {
    MOD_LBUTTON = 0x01,
    MOD_RBUTTON = 0x02,
    MOD_MBUTTON = 0x04,
    MOD_SHIFT = 0x08,
    MOD_CTRL = 0x10,
    MOD_ALT = 0x20,
    MOD_CAPS = 0x40,
};

// The control value an event carries back to whoever armed it. On the
// original's 16-bit machine a far pointer took 32 bits; here it is as wide as
// a host pointer, so an EventList pointer goes through unchanged.
using EvtCtlValue = std::uintptr_t;

struct SysEvent {
    std::uint8_t EvtCode;      // EVT_..., 0 for none
    std::uint8_t EvtMods;      // EvtMods when queued
    std::uint16_t EvtMessage;  // code-dependent (scan code in the high byte for keys)
    EvtCtlValue EvtCtl;        // code-dependent control value
    std::int16_t EvtWhereX;    // MouseX when queued
    std::int16_t EvtWhereY;    // MouseY when queued
    std::uint32_t EvtWhen;     // TimerTick when queued
};

inline constexpr int kEventSlots = 64;
inline constexpr int kTimerCount = 8;
inline constexpr int kCounterCount = 8;
inline constexpr int kSchedSlots = 128;
inline constexpr std::uint16_t kDefaultEvtMask = 0x00F7;  // all but EVT_KEYUP

// The tick, the pointer, the modifier keys and the joystick state (Joypad: 0
// none, 1 being calibrated, 2 in use; the tick polls the pad only in state 2)
// are fields of the events state record, below.

int InitEvents();
void KillEvents();

// Posts an event whose EvtCode, EvtMessage and EvtCtl are filled in; stamps
// the rest. The oldest event is lost when the ring is full.
void QueueEvt(SysEvent *event);
// Takes the oldest event whatever its code; EvtCode 0 when there is none.
void DeQueueEvt(SysEvent *event);
// Takes events until one whose code is in `mask` (returned) or the queue is
// empty (0). Events outside the mask are thrown away. Never waits.
int GetNextEvent(SysEvent *event, std::uint16_t mask);
// Whether a Ctrl+Esc key press waits in the queue (the user's way out).
bool UserAbortQueued();
void FlushEvents();

// Timer n (1..8) posts EVT_TIMER once after `ticks` ticks; 0 disarms it.
void SetTimer(int n, std::uint16_t ticks, EvtCtlValue ctl);
// Counter n (1..8) posts EVT_COUNTER every `ticks` ticks; 0 disarms it.
void SetCounter(int n, std::uint16_t ticks, EvtCtlValue ctl);
// Posts EVT_SCHED `ticks` ticks from now (0: on the next tick). Up to 128
// wait; entries due together fire on consecutive ticks, the latest first.
void SetSched(std::uint32_t ticks, EvtCtlValue ctl);
void CancelSched();
// Whether a time-out, a timer (other than timer `exceptTimer`) or a counter
// is still to fire.
bool TimedEventsPending(int exceptTimer = 0);

// The tick, registered with the kit's timer service at 60 calls a second.
int TIM_Init();
int TIM_UnInit();
void TIM_Handler();

// The module's state on the running machine as a freshly loaded program has it.
void EventsReset();

// The tick, the pointer and the joystick, for the other modules.
std::uint32_t TickCount();  // ticks since InitEvents, 60 a second
std::int16_t PointerX();
std::int16_t PointerY();
void SetPointer(std::int16_t x, std::int16_t y);  // moves the position only: nothing is drawn
bool MouseFound();                                // InitEvents found a mouse driver
std::int16_t JoypadMode();                        // 0 none, 1 being calibrated, 2 in use
void SetJoypadMode(std::int16_t mode);
