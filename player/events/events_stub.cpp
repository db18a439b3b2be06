// Stand-in for the event system: the tick alone, until the queue and the input
// devices are built.
#include "player/events/events.h"

#include "platform/soundkit/sos_timer.h"
#include "player/stream/stream.h"

volatile std::uint32_t TimerTick = 0;
std::int16_t MouseX = 0, MouseY = 0;
std::int16_t EquipFlg = 0;

namespace {
HANDLE g_tickHandle = 0xFFFF;
void TickStub() {
    TimerTick = TimerTick + 1;
    XLDoTimer();
}
}  // namespace

int InitEvents() {
    EquipFlg = 0;
    TimerTick = 0;
    return 1;
}
void KillEvents() {}
int TIM_Init() {
    sosTIMERInitSystem(19, 0);
    WORD err = sosTIMERRegisterEvent(60, TickStub, &g_tickHandle);
    if (err) TIM_UnInit();
    return err;
}
int TIM_UnInit() {
    if (g_tickHandle != 0xFFFF) sosTIMERRemoveEvent(g_tickHandle);
    g_tickHandle = 0xFFFF;
    return sosTIMERUnInitSystem(0);
}
