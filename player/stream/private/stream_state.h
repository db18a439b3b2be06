// SPDX-License-Identifier: GPL-3.0-or-later
// The stream engine's state, in one record: the buffers, the ring, the frame
// in progress, the picture geometry, the stream sound and the input tables.
// Every field starts as a freshly loaded program has it; the player resets
// the record by value when it starts (StreamReset). It lives on the
// machine (TheStream); other modules reach it only through stream.h.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "player/events/events.h"

namespace vpc {
class Vga;
}

struct StreamState {
    // Buffers allocated by XL_Init; the ring doubles as the picture reader's transfer buffer.
    std::uint8_t *XLDiskBuf = nullptr;
    std::uint8_t *cdxlbuf = nullptr;
    std::uint16_t XLBufSeg = 0;
    std::uint8_t *XLAudioBuf = nullptr;
    std::uint8_t *XLEffectBuf = nullptr;

    // Shared with the digital sound code, which plays and continues the stream sound.
    volatile std::int32_t XLTimer = 0;
    volatile std::int32_t XLJiffy = 0;  // ticks since the last sound buffer began
    volatile std::uint8_t XLAudStarted = 0;
    volatile std::uint8_t XLAudNoMore = 0;
    volatile std::uint8_t XLAudStopAtBuf = 0;
    std::uint16_t XLAudioLen = 0;
    std::uint16_t XLFXPlayPos = 0;
    std::int16_t XLFXPlayLen = 0;

    // The ten stream scores.
    std::uint16_t XLScores[10]{};

    // Ring.
    std::uint16_t XLReadPos = 0;
    std::uint16_t XLWritePos = 0;
    std::int16_t XLEOF = 0;

    // Frame engine. XLState: 0 next header, 1 picture lines, 3 skip.
    std::uint8_t XLState = 0;
    std::uint32_t XLStartTick = 0;
    std::uint32_t XLEndTick = 0;
    std::uint8_t XLStopNow = 0;
    std::uint8_t XLStopEvt = 0;
    std::uint16_t XLCurStream = 0;
    std::uint8_t XLInputVersion = 10;
    std::uint32_t XLFrameNum = 0;
    std::uint16_t XLNFrames = 0;
    std::uint32_t XLFrameLeft = 0;
    std::int16_t Count = 0;

    // Picture.
    std::uint16_t XLLineBytes = 0;
    std::uint16_t XLPlaneBytes = 0;
    std::uint16_t XLLinesLeft = 0;
    std::uint16_t XLBufPos = 0;
    std::uint8_t XLLineMode = 0;
    std::uint8_t XLShowFlags = 0;
    std::uint8_t XLDrawBuf = 0;
    std::uint8_t XLCurDBuf = 1;
    std::uint8_t XLShownBuf = 0;  // the page the screen shows, flipped to or found there
    std::uint8_t XLNeedSwap = 0;
    std::uint16_t XLFirstClear = 0;
    std::uint8_t *PalBuf = nullptr;
    std::uint16_t PalLen = 0;
    std::uint16_t XLExpTab[256]{};
    std::uint8_t XLBar[2][64]{};

    // Geometry.
    std::uint8_t XLPixDepth = 8;
    std::uint8_t XLStoreType = 1;
    std::uint16_t XLScrLinLen = 80;
    std::uint16_t XLBufSiz = 0x4000;
    std::uint16_t XLScrPgOfs = 0;
    std::uint16_t XLScrLinOfs = 0;

    // Stream sound and the held effect.
    std::uint16_t XLAudioRate = 0;
    std::uint8_t XLAudFilling = 0;
    std::uint16_t XLAudioPos = 0;
    std::uint16_t XLAudRdy = 0;
    std::uint16_t XLFXLoaded = 0;
    std::uint16_t XLFXSize = 0;
    std::uint8_t XLFXReady = 0;

    // Input tables.
    std::uint8_t XLInput[16][64]{};
    std::uint8_t XLWaitInput = 0;
    std::uint8_t XLKeyCount = 0;
    SysEvent XLEvent{};

    // The card the stream draws on, looked up once per stream rather than once per line.
    vpc::Vga *Vga = nullptr;
};

inline StreamState &TheStream() {
    return vpc::pc().record<StreamState>();
}
