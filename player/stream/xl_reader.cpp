// SPDX-License-Identifier: GPL-3.0-or-later
// Playing one NXL file: the initial cache, set-up, the polling loop that keeps
// the ring topped up in 8 KB reads while the frame engine runs, and the wind-down.
#include <cstring>

#include "platform/machine/machine.h"
#include "player/events/events.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/scores.h"
#include "player/sound/sound.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_state.h"

int XL_Init() {
    TheStream().XLDiskBuf = static_cast<std::uint8_t *>(dlmalloc(kXLRingSize));
    if (!TheStream().XLDiskBuf) return 0;
    TheStream().cdxlbuf = TheStream().XLDiskBuf;
    TheStream().XLBufSeg = vpc::pc().memory().segmentOf(TheStream().XLDiskBuf);
    TheStream().XLAudioBuf = static_cast<std::uint8_t *>(dlmalloc(kXLAudioBufSize));
    if (!TheStream().XLAudioBuf) {
        vpc::conPrintf("\x10 SOS Error: Could not allocate Audio Buffer\n");
        return 0;
    }
    TheStream().XLEffectBuf = static_cast<std::uint8_t *>(dlmalloc(kXLEffectBufSize));
    if (!TheStream().XLEffectBuf) {
        vpc::conPrintf("\x10 SOS Error: Could not allocate SFX Buffer\n");
        return 0;
    }
    XLMkExpTab();
    return 1;
}

void XL_UnInit() {
    if (TheStream().XLAudioBuf) dfree(TheStream().XLAudioBuf);
    if (TheStream().XLEffectBuf) dfree(TheStream().XLEffectBuf);
    if (TheStream().XLDiskBuf) dfree(TheStream().XLDiskBuf);
    TheStream().XLAudioBuf = TheStream().XLEffectBuf = TheStream().XLDiskBuf = TheStream().cdxlbuf =
        nullptr;
}

// One read of at most 8 KB into the ring at the write position; a short read
// marks the end of the file. Reads start on 8 KB boundaries, so none wraps.
static std::uint16_t readBlock(XLReadFn read, void *ctx) {
    std::uint16_t want = kXLReadSize;
    std::uint32_t room = kXLRingSize - TheStream().XLWritePos;
    if (room < want) want = static_cast<std::uint16_t>(room);
    std::uint16_t got = read(ctx, TheStream().XLDiskBuf + TheStream().XLWritePos, want);
    if (got > want) got = 0;
    TheStream().XLWritePos = static_cast<std::uint16_t>(TheStream().XLWritePos + got);
    if (got != kXLReadSize) TheStream().XLEOF = 1;
    return got;
}

int XLPlay(XLReadFn read, void *ctx) {
    TheStream().XLReadPos = TheStream().XLWritePos = 0;
    TheStream().XLEOF = 0;
    while (TheStream().XLWritePos < kXLCacheFill && !TheStream().XLEOF) readBlock(read, ctx);
    sdblog("Read initial cache\n\r");

    // Shorter than a header: nothing to examine, refused like a header that is not a PC file.
    if (XLBufUsed() < 64 || CDXLInit(TheStream().XLDiskBuf) != 0) {
        sdblog("CDXL Init failed\n\r");
        return -1;
    }
    sdblog("CDXLInit ok\n\r");

    TheStream().XLStartTick = TickCount();
    XLGo();
    sdblog("XLGo\n\r");

    bool soundStarted = false;
    while (!TheStream().XLStopNow) {
        bool worked = false;
        if (!soundStarted && TheStream().XLAudStarted) {
            StartSample();
            soundStarted = true;
            worked = true;
        }
        if (TheStream().XLFXPlayLen != 0) StartNXLFX();
        XLStep step = XLStepMachine();
        if (TheStream().XLNeedSwap) worked = true;
        XLDVBI();
        if (!TheStream().XLEOF && XLBufUsed() < kXLCacheFill) {
            readBlock(read, ctx);
            worked = true;
        }
        if (step == XL_WORKED) continue;
        if (step == XL_WAITDATA && TheStream().XLEOF && !TheStream().XLStopNow) {
            // The file ended without an end frame: end as if one had been read.
            TheStream().XLStopEvt = 0;
            TheStream().XLStopNow = 1;
        } else if (!worked) {
            vpc::pc().idle();
        }
    }

    sdblog("XLStop\n\r");
    TheStream().XLEndTick = TickCount();
    XLStop();
    StopSample();
    sdblog("XLNFrame = %ld\n\r", static_cast<long>(TheStream().XLNFrames));
    sdblog("XLPends = 0 XLPends2 = 0\n\r");  // the log keeps the line; nothing is pending
    sdblog("Sequence time = %d Ticks\n\r",
           static_cast<int>(TheStream().XLEndTick - TheStream().XLStartTick));
    for (int i = 0; i < 10; ++i)
        AssignNXLScore(static_cast<std::int16_t>(i),
                       static_cast<std::int16_t>(TheStream().XLScores[i]));
    return 0;
}

static std::uint16_t fileRead(void *ctx, std::uint8_t *dst, std::uint16_t n) {
    int got = bread(static_cast<FileInfo *>(ctx), dst, n);
    return got < 0 ? 0 : static_cast<std::uint16_t>(got);
}

int CDXL(const char *name) {
    char *fn = LocaliseFN(name);
    TheStream().Count = static_cast<std::int16_t>(TheStream().Count + 1);
    sdblog("CDXL File #%d, Localised FN = %s\n\r", TheStream().Count, fn);
    FileInfo *fi = bopen(fn);
    if (!fi) {
        sdblog("Failed to open NXL File\n\r");
        return -1;
    }
    int r = XLPlay(fileRead, fi);
    bclose(fi);
    if (r != 0) return -1;
    CDXLFree();
    if (TheStream().XLStopEvt == 255) CloseDown("User aborted.", false);
    sdblog("XLStopEvt = %d\n\r", TheStream().XLStopEvt);
    return TheStream().XLStopEvt;
}
