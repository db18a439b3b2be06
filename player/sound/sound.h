// SPDX-License-Identifier: GPL-3.0-or-later
// The player's digital sound: the card, shot samples, stream sound and effects.
//
// Everything goes through the sound kit (platform/soundkit). Shot samples are
// IFF 8SVX files loaded into the stream sound buffer; stream sound plays from
// four buffers that the stream reader fills, each continued from the end of
// the one before; effects play out of the held effect buffer.
#pragma once

#include <cstdint>

#include "platform/soundkit/sos.h"

struct Sample;
struct FileInfo;

inline constexpr int kFirstEffectRecord = 4;  // records 4..7 are the effect slots
inline constexpr int kStreamBuffers = 4;      // records 0..3 while a stream plays
inline constexpr std::int32_t kMaxSampleBytes =
    64000;  // a shot sample lives in the stream sound buffer
inline constexpr std::uint16_t kDriverRateHz = 16000;
inline constexpr std::uint16_t kDMABufferSize = 2048;
inline constexpr WORD kSampleVolume = 0x1000;
inline constexpr WORD kShotSampleID = 0x1000;

// Module state: the sound state record (sound_state.h).

// 1 ok, 0 failure (the reason has been printed).
int SND_Init(std::int16_t enable, std::int16_t detect, std::int16_t id, std::int16_t port,
             std::int16_t irq, std::int16_t dma, const char *name);
void SND_UnInit();
// The detected card's device ID, 0 when none was found.
std::uint16_t AutoDetectSoundCard(const char *path, _SOS_CAPABILITIES *caps, _SOS_HARDWARE *hw);

// Shot samples.
int InitSample(Sample *s);
// 1 done or nothing to play, 0 refused (too big).
int LoadSample(const char *name, std::int16_t loops);
// 1 ok, 0 short read.
int ReadAmigaSample(FileInfo *fi, std::uint8_t *dest, std::int32_t len);
void StartSample();
void StopSample();
void WaitSample();
// Whether a digital sample that ends (not one of loops 0) is playing.
bool SampleEnding();
// The loop count a sample of loops 0 is played with.
inline constexpr std::uint16_t kEndlessLoops = 0xFFFF;

// Stream sound and effects (the stream engine fills the buffers). 0: no stream sound.
int InitNXLAudio(std::uint16_t rate, std::uint8_t *b0, std::uint8_t *b1, std::uint8_t *b2,
                 std::uint8_t *b3);
void StartNXLFX();
void NXLAudioCallBack(WORD driver, WORD action, WORD sampleHandle);
void SFXCallBack(WORD driver, WORD action, WORD sampleHandle);

// Fills a start-sample record as the game plays its sounds (both channels, its volume).
void SetStartRecord(_SOS_START_SAMPLE &r, BYTE *data, DWORD size, WORD loops, WORD id, WORD flags,
                    SosSampleCallback cb);

// The module's state on the running machine as a freshly loaded program has it.
void SoundReset();
