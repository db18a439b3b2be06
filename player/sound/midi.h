// SPDX-License-Identifier: GPL-3.0-or-later
// The player's MIDI music: one song at a time, loaded whole from its file and
// played through the sound kit; the FM device's instrument banks are read at
// start-up.
#pragma once

#include <cstdint>

// 1 ok, 0 failure (the message is printed).
int MIDI_Init(std::int16_t enable, const char *name, std::int16_t id, std::int16_t port,
              std::int16_t irq);
int MIDI_UnInit();
// Stops and releases the current song, then prepares this one. `loops` is the
// shot's count of passes through the song; 0 or less repeats it until stopped.
void MIDI_LoadSong(const char *name, std::int16_t loops = 0);
void MIDI_StartSong();
void MIDI_StopSong();
void MIDI_UnLoadSong();
// Whether a song that ends (not one that loops for ever) has yet to end.
bool MIDI_SongEnding();
