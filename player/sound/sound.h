// The player's digital sound: the card, samples, stream sound and effects.
#pragma once

#include <cstdint>

int SND_Init(std::int16_t enable, std::int16_t detect, std::int16_t id, std::int16_t port,
             std::int16_t irq, std::int16_t dma, const char *name);
void SND_UnInit();

// Stream sound and effects (the stream engine fills the buffers).
int InitNXLAudio(std::uint16_t rate, std::uint8_t *b0, std::uint8_t *b1, std::uint8_t *b2,
                 std::uint8_t *b3);  // 0: no stream sound
void StartSample();
void StopSample();
void StartNXLFX();

// Samples of shots and avenues.
struct Sample;
int InitSample(Sample *samp);
void WaitSample();
