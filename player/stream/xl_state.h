// The stream engine's working state: ring positions, the frame in progress,
// picture geometry, stream sound and the input tables. Shared by the reader,
// the line decoder, the flip and the input check.
#pragma once

#include <cstdint>

#include "player/events/events.h"
#include "player/stream/stream.h"

inline constexpr std::uint16_t kXLCacheFill = 55294;  // the ring is topped up while below this
inline constexpr std::uint16_t kXLReadSize = 8192;    // one read from the disc
inline constexpr int kXLExtraLines = 100;             // lines decoded after the first per step

// Ring.
extern std::uint16_t XLReadPos, XLWritePos;
extern std::int16_t XLEOF;

// Frame engine.
extern std::uint8_t XLState;  // 0 next header, 1 picture lines, 3 skip
extern std::uint32_t XLStartTick, XLEndTick;
extern std::uint8_t XLStopNow, XLStopEvt;
extern std::uint16_t XLCurStream;
extern std::uint8_t XLInputVersion;
extern std::uint32_t XLFrameNum;
extern std::uint16_t XLNFrames;
extern std::uint32_t XLFrameLeft;
extern std::int16_t XLPends, XLPends2;
extern std::int16_t Count;

// Picture.
extern std::uint16_t XLLineBytes, XLPlaneBytes, XLLinesLeft, XLBufPos;
extern std::uint8_t XLLineMode, XLShowFlags;
extern std::uint8_t XLDrawBuf, XLCurDBuf, XLNeedSwap;
extern std::uint16_t XLFirstClear;
extern std::uint8_t *PalBuf;
extern std::uint16_t PalLen;
extern std::uint16_t XLExpTab[256];
extern std::uint8_t XLBar[2][64];

// Geometry.
extern std::uint8_t XLPixDepth, XLStoreType;
extern std::uint16_t XLScrLinLen, XLBufSiz, XLScrPgOfs, XLScrLinOfs;

// Stream sound and the held effect.
extern std::uint16_t XLAudioRate;
extern std::uint8_t XLAudFilling;
extern std::uint16_t XLAudioPos, XLAudRdy;
extern std::uint16_t XLFXLoaded, XLFXSize;
extern std::uint8_t XLFXReady;

// Input tables.
extern std::uint8_t XLInput[16][64];
extern std::uint8_t XLWaitInput, XLKeyCount;
extern SysEvent XLEvent;

// Internal steps.
// Result of one state-machine step: whether it did work, and if not what it waits for.
enum XLStep : std::uint8_t { XL_WORKED, XL_WAITTIME, XL_WAITDATA };
XLStep XLStepMachine();
XLStep XLIGraph();
// State 1: one line, then up to `extra` more while they have arrived.
XLStep XLDecodeLines(int extra);
// After each frame acted on; slot is the frame's input slot (input frames only).
void XLInputCheck(std::uint8_t type, std::uint8_t flags, std::uint8_t slot);
void XLDoBar(int slot);
void SetVGAPal(const std::uint8_t *pal, std::uint16_t count, std::uint16_t first);

// Reads up to n bytes of the open stream into dst; returns the count read.
using XLReadFn = std::uint16_t (*)(void *ctx, std::uint8_t *dst, std::uint16_t n);
// CDXL after the file is open: cache, set-up, playback, wind-down (steps 3-12).
int XLPlay(XLReadFn read, void *ctx);
