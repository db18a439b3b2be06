// The player's MIDI music.
#pragma once

#include <cstdint>

int MIDI_Init(std::int16_t enable, const char *name, std::int16_t id, std::int16_t port,
              std::int16_t irq);
int MIDI_UnInit();

void MIDI_LoadSong(const char *name, std::int16_t loops = 0);
void MIDI_StartSong();
void MIDI_StopSong();
