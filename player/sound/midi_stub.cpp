// Stand-in for MIDI music until the kit's synths are built: music is off.
#include "platform/machine/machine.h"
#include "player/sound/midi.h"

int MIDI_Init(std::int16_t, const char *, std::int16_t, std::int16_t, std::int16_t) {
    vpc::conPrintf("\x10 Midi Disabled.\n");
    return 1;
}
int MIDI_UnInit() {
    return 0;
}

// Stand-ins for the shot engine until the music lands: no songs.
void MIDI_LoadSong(const char *, std::int16_t) {}
void MIDI_StartSong() {}
void MIDI_StopSong() {}
