// SPDX-License-Identifier: GPL-3.0-or-later
// The NXL stream engine: plays an NXL file from the CD-ROM through a 64 KB ring,
// decoding pictures onto two screen pages, feeding the stream sound and acting
// on the stream's input tables.
#pragma once

#include <cstdint>
#include <span>

// Set-up at start-up and take-down at exit: the ring, the sound and effect buffers.
int XL_Init();
void XL_UnInit();
// The 60 Hz tick's share of the stream engine: the picture clock.
void XLDoTimer();

// Plays the named stream to its end. Returns its stop event (0 after the end frame),
// or -1 when the file cannot be opened or its header is refused. A stop event of 255
// (user abort) ends the player.
int CDXL(const char *name);

// Steps of CDXL, offered for the start-up code and the tools.
int CDXLInit(std::uint8_t *ring);
int CDXLFree();
void XLGo();
void XLStop();
std::uint16_t XLBufUsed();
void XLDebug();
void XLDVBI();
void XLMkExpTab();
void XLDoEvent(std::uint16_t slot, std::uint16_t code);

// The sizes of the buffers XL_Init allocates (the state record holds them).
inline constexpr std::uint32_t kXLRingSize = 65536;
inline constexpr std::uint32_t kXLAudioBufSize = 64002;
inline constexpr std::uint32_t kXLEffectBufSize = 32002;

// The module's state on the running machine as a freshly loaded program has it.
void StreamReset();

// The stream's disk ring, which the picture reader borrows as its transfer buffer.
std::uint8_t *XL_TransferBuffer();
// The stream sound, for the digital sound code that plays it: the buffers
// (kStreamBuffers of XL_AudioLen() bytes each, which a shot sample borrows too).
std::uint8_t *XL_AudioBuffer();
std::uint16_t XL_AudioLen();
bool XL_AudioStarted();
// A stream sound buffer began playing: the picture clock is re-aligned to 60 ticks a buffer.
void XL_AudioBufferBegan();
// Whether `playing`, the buffer just queued, is the stream sound's last; when it
// is, the stream sound counts as stopped.
bool XL_AudioEndsWith(std::uint8_t playing);
// The held effect waiting to be played, cut to the effect buffer; taking it
// leaves none waiting.
std::span<std::uint8_t> XL_TakeEffect();
