// The system event queue, the 60 Hz tick, timers, counters and the scheduler.
#pragma once

#include <cstdint>

extern volatile std::uint32_t TimerTick;  // ticks since InitEvents, 60 per second
extern std::int16_t MouseX, MouseY;       // pointer position in a 320 x 200 space
extern std::int16_t EquipFlg;             // bit 0: a mouse driver was found

int InitEvents();
void KillEvents();
int TIM_Init();
int TIM_UnInit();
