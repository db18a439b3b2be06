// Stand-in for digital sound until the kit's mixer is built: sound is off.
#include "player/sound/sound.h"

#include "platform/machine/machine.h"

int SND_Init(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
             const char *) {
    vpc::conPrintf("\x10 Digital Audio Disabled.\n");
    return 1;
}
void SND_UnInit() {}

// Stand-ins for the stream engine: no stream sound.
int InitNXLAudio(std::uint16_t, std::uint8_t *, std::uint8_t *, std::uint8_t *, std::uint8_t *) {
    return 0;
}
void StartSample() {}
void StopSample() {}
void StartNXLFX() {}

// Stand-ins for the shot engine: no samples.
int InitSample(Sample *) { return 1; }
void WaitSample() {}
