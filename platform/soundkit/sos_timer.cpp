#include "platform/soundkit/sos_timer.h"

#include <array>

#include "platform/machine/machine.h"
#include "platform/soundkit/sos_errors.h"

namespace {

constexpr int kMaxTimerEvents = 16;

struct TimerState {
    bool on = false;
    vpc::Machine *machine = nullptr;
    std::array<vpc::Scheduler::Id, kMaxTimerEvents> events{};
};
TimerState g_timer;

}  // namespace

WORD sosTIMERInitSystem(WORD, WORD) {
    g_timer.on = true;
    g_timer.machine = &vpc::pc();
    g_timer.events.fill(0);
    return _ERR_NO_ERROR;
}

WORD sosTIMERUnInitSystem(WORD) {
    if (g_timer.on && g_timer.machine == vpc::currentMachine())
        for (auto &id : g_timer.events)
            if (id) g_timer.machine->events().cancel(id);
    g_timer.events.fill(0);
    g_timer.on = false;
    return _ERR_NO_ERROR;
}

WORD sosTIMERRegisterEvent(WORD rateHz, SosTimerRoutine routine, HANDLE *handle) {
    if (handle) *handle = 0xFFFF;
    if (!g_timer.on || g_timer.machine != vpc::currentMachine()) return _ERR_TIMER_NOT_INITIALIZED;
    if (!routine || rateHz == 0) return _ERR_INVALID_POINTER;
    for (int i = 0; i < kMaxTimerEvents; ++i) {
        if (g_timer.events[i]) continue;
        g_timer.events[i] = g_timer.machine->events().addPeriodic(rateHz, routine);
        if (handle) *handle = static_cast<HANDLE>(i);
        return _ERR_NO_ERROR;
    }
    return _ERR_NO_SLOTS;
}

WORD sosTIMERRemoveEvent(HANDLE handle) {
    if (handle >= kMaxTimerEvents || !g_timer.events[handle]) return _ERR_INVALID_HANDLE;
    if (g_timer.machine == vpc::currentMachine())
        g_timer.machine->events().cancel(g_timer.events[handle]);
    g_timer.events[handle] = 0;
    return _ERR_NO_ERROR;
}
