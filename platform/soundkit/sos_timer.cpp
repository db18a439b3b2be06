// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/sos_timer.h"

#include <array>

#include "platform/machine/machine.h"
#include "platform/soundkit/sos_errors.h"

namespace {

constexpr int kMaxTimerEvents = 16;

// The timer service of one machine: its events go with it.
struct KitTimer : vpc::Device {
    explicit KitTimer(vpc::Machine &m) : machine(m) {}
    vpc::Machine &machine;
    bool on = false;
    std::array<vpc::Scheduler::Id, kMaxTimerEvents> events{};
};

// The current machine's timer service, or null without a machine.
KitTimer *timer() {
    vpc::Machine *m = vpc::currentMachine();
    return m ? &m->device<KitTimer>() : nullptr;
}

}  // namespace

WORD sosTIMERInitSystem(WORD, WORD) {
    KitTimer &t = vpc::pc().device<KitTimer>();
    t.on = true;
    t.events.fill(0);
    return _ERR_NO_ERROR;
}

WORD sosTIMERUnInitSystem(WORD) {
    KitTimer *t = timer();
    if (!t) return _ERR_NO_ERROR;
    if (t->on)
        for (auto &id : t->events)
            if (id) t->machine.events().cancel(id);
    t->events.fill(0);
    t->on = false;
    return _ERR_NO_ERROR;
}

WORD sosTIMERRegisterEvent(WORD rateHz, SosTimerRoutine routine, HANDLE *handle) {
    if (handle) *handle = 0xFFFF;
    KitTimer *t = timer();
    if (!t || !t->on) return _ERR_TIMER_NOT_INITIALIZED;
    if (!routine || rateHz == 0) return _ERR_INVALID_POINTER;
    for (int i = 0; i < kMaxTimerEvents; ++i) {
        if (t->events[i]) continue;
        t->events[i] = t->machine.events().addPeriodic(rateHz, routine);
        if (handle) *handle = static_cast<HANDLE>(i);
        return _ERR_NO_ERROR;
    }
    return _ERR_NO_SLOTS;
}

WORD sosTIMERRemoveEvent(HANDLE handle) {
    KitTimer *t = timer();
    if (!t || handle >= kMaxTimerEvents || !t->events[handle]) return _ERR_INVALID_HANDLE;
    t->machine.events().cancel(t->events[handle]);
    t->events[handle] = 0;
    return _ERR_NO_ERROR;
}
