// The player's digital sound: the card, samples, stream sound and effects.
#pragma once

#include <cstdint>

int SND_Init(std::int16_t enable, std::int16_t detect, std::int16_t id, std::int16_t port,
             std::int16_t irq, std::int16_t dma, const char *name);
void SND_UnInit();
