// SPDX-License-Identifier: GPL-3.0-or-later
// The event system's state, in one record: the tick, the pointer and the
// modifier keys, the ring, the timers, counters and schedule, and the key and
// joystick state of the producers. Every field starts as a freshly loaded
// program has it; the player resets the record by value when it starts
// (EventsReset). It lives on the machine (TheEvents);
// other modules reach it only through the functions of events.h.
#pragma once

#include <cstdint>

#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/sos_types.h"
#include "player/events/events.h"

inline constexpr int kJoyPollTicks = 4;  // the pad is read 15 times a second

struct EventsState {
    volatile std::uint32_t TimerTick = 0;        // ticks since InitEvents, 60 per second
    std::int16_t MouseX = 0, MouseY = 0;         // pointer position in a 320 x 200 space
    std::uint16_t MouseBtns = 0;                 // buttons the mouse driver reported
    std::int16_t EquipFlg = 0;                   // bit 0: a mouse driver was found
    std::uint8_t EvtMods = 0;                    // mouse buttons and modifier keys held
    std::uint16_t SysEvtMask = kDefaultEvtMask;  // codes accepted by QueueEvt
    std::int16_t Joypad = 0;                     // 0 none, 1 being calibrated, 2 in use

    // The ring.
    SysEvent EventQ[kEventSlots]{};
    std::uint16_t EventTop = 0, EventBtm = 0;

    // Timers, counters and the schedule.
    std::uint16_t Timers[kTimerCount]{};
    EvtCtlValue TimerCtl[kTimerCount]{};
    std::uint16_t Counters[kCounterCount]{};
    std::uint16_t CounterInit[kCounterCount]{};
    EvtCtlValue CounterCtl[kCounterCount]{};
    std::uint32_t SchedList[kSchedSlots]{};
    EvtCtlValue SchedCtl[kSchedSlots]{};
    std::uint16_t SchedNum = 0;
    std::uint32_t SchedDue = 0;

    // The producers.
    std::uint8_t KeyState[128]{};
    std::int16_t JoyCountdown = kJoyPollTicks;
    vpc::InterruptHandler OldKeyVector = nullptr;
    HANDLE tHandle = 0xFFFF;
    // Interrupts are never taken asynchronously on the virtual PC, so the flag
    // is bookkeeping (see DisableInts).
    bool InterruptsOn = true;
};

inline EventsState &TheEvents() {
    return vpc::pc().record<EventsState>();
}
