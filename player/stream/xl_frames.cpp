// SPDX-License-Identifier: GPL-3.0-or-later
// The frame state machine: examines frame headers as their time comes, hands
// picture lines to the decoder, fills the stream sound buffers and the held
// effect, stores input tables and bars, and skips what it does not show.
#include <algorithm>

#include "player/stream/nxl_format.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_ring.h"
#include "player/stream/private/xl_state.h"
#include "player/stream/xl_video.h"

using nxl::get16;
using nxl::get32;

// Longest picture line accepted: a 640-pixel 256-colour line. Longer lines come
// only from damaged files and could never fit the ring.
static constexpr std::uint32_t kMaxLineBytes = 640;

std::uint16_t XLBufUsed() {
    return static_cast<std::uint16_t>(TheStream().XLWritePos - TheStream().XLReadPos);
}

void XLDoTimer() {
    TheStream().XLTimer = TheStream().XLTimer + 1;
    TheStream().XLJiffy = TheStream().XLJiffy + 1;
}

void XLGo() {
    XLVidAttach();
    TheStream().XLState = 0;
    TheStream().XLTimer = 0;
    TheStream().XLFirstClear = 1;
    TheStream().XLDrawBuf = 0;
    TheStream().XLCurDBuf = 1;
    TheStream().XLJiffy = 0;
    TheStream().XLNeedSwap = 0;
    TheStream().XLAudStarted = 0;
    TheStream().XLAudFilling = 0;
    TheStream().XLAudRdy = 0;
    TheStream().XLAudNoMore = 0;
    TheStream().XLAudioPos = 0;
    TheStream().XLFXPlayLen = 0;
    TheStream().XLFXLoaded = 0;
    TheStream().XLFXSize = 0;
    TheStream().XLFXReady = 0;
    TheStream().XLWaitInput = 0;
    TheStream().XLFrameLeft = 0;
}

void XLStop() {
    TheStream().XLAudStarted = 0;
}

// A frame is never shorter than its header: a smaller Size (a damaged file)
// moves on by the header, so the walk always makes progress.
static std::uint32_t frameSize(std::uint32_t size) {
    return std::max<std::uint32_t>(size, nxl::kHeaderBytes);
}

// Skips the frame at the read position: at once when it is short and all there,
// else byte by byte in state 3 as it arrives.
static void skipFrame(std::uint32_t size) {
    size = frameSize(size);
    if (size < nxl::kMaxSliceSize && XLBufUsed() >= size) {
        XLConsume(size);
    } else {
        TheStream().XLFrameLeft = size;
        TheStream().XLState = 3;
    }
}

static bool timeNotYet(std::uint32_t timeCode) {
    return static_cast<std::int64_t>(TheStream().XLTimer) < static_cast<std::int64_t>(timeCode);
}

// A graphics frame is decoded only when its palette and lines lie inside its Size
// and the palette fits PalBuf; anything else is skipped whole.
static bool graphicsFits(nxl::Bytes f, std::uint32_t size) {
    std::uint32_t colours = get16(f, nxl::kGColours);
    if (colours > 256) return false;
    std::uint32_t line = nxl::lineBytes(get16(f, nxl::kGWidth), TheStream().XLPixDepth);
    if (line > kMaxLineBytes) return false;
    std::uint64_t need = nxl::kHeaderBytes + 3ull * colours +
                         static_cast<std::uint64_t>(line) * get16(f, nxl::kGLines);
    return need <= size;
}

static XLStep graphicsFrame(nxl::Bytes f, std::uint32_t size) {
    std::uint16_t stream = get16(f, nxl::kStream);
    if (stream != 0 && stream != TheStream().XLCurStream) {
        skipFrame(size);
        return XL_WORKED;
    }
    if (timeNotYet(get32(f, nxl::kTimeCode))) return XL_WAITTIME;
    if (TheStream().XLNeedSwap) return XL_WAITTIME;
    std::uint16_t colours = get16(f, nxl::kGColours);
    std::uint32_t head = nxl::kHeaderBytes + 3u * colours;
    if (!graphicsFits(f, size)) {
        skipFrame(size);
        return XL_WORKED;
    }
    if (XLBufUsed() < head) return XL_WAITDATA;

    std::uint16_t fxLength = get16(f, nxl::kFXLength);
    if (fxLength != 0) {
        std::uint16_t fxStart = get16(f, nxl::kFXStart);
        TheStream().XLFXPlayPos = fxStart;
        if (static_cast<std::uint32_t>(TheStream().XLFXLoaded) >=
            static_cast<std::uint32_t>(fxStart) + fxLength)
            TheStream().XLFXPlayLen = static_cast<std::int16_t>(fxLength);
    }
    TheStream().XLShowFlags = f[nxl::kGShow];
    XLPeek(static_cast<std::uint16_t>(TheStream().XLReadPos + nxl::kHeaderBytes),
           TheStream().PalBuf, 3u * colours);
    TheStream().PalLen = colours;
    XLConsume(head);
    TheStream().XLFrameLeft = size - head;

    std::uint16_t width = get16(f, nxl::kGWidth);
    std::uint16_t gx = get16(f, nxl::kGX);
    std::uint16_t gy = get16(f, nxl::kGY);
    bool planar = TheStream().XLStoreType == 0;
    TheStream().XLPlaneBytes = planar ? static_cast<std::uint16_t>(width / 8) : width;
    TheStream().XLLineBytes =
        static_cast<std::uint16_t>(nxl::lineBytes(width, TheStream().XLPixDepth));
    TheStream().XLLinesLeft = get16(f, nxl::kGLines);
    TheStream().XLBufPos = static_cast<std::uint16_t>(
        gy * TheStream().XLScrLinLen + (planar ? gx / 8 : gx / 4) + TheStream().XLScrPgOfs +
        TheStream().XLScrLinOfs + TheStream().XLDrawBuf * TheStream().XLBufSiz);
    TheStream().XLLineMode = f[nxl::kGMode];
    TheStream().XLState = 1;
    TheStream().XLNFrames = static_cast<std::uint16_t>(TheStream().XLNFrames + 1);
    return XL_WORKED;
}

// Completes the sound buffer being filled: the second completed buffer starts
// the sound; a slice without the more-follows flag makes it the last.
static void audioBufferDone(std::uint16_t flags) {
    TheStream().XLAudStopAtBuf = TheStream().XLAudFilling;
    TheStream().XLAudFilling = static_cast<std::uint8_t>((TheStream().XLAudFilling + 1) % 4);
    TheStream().XLAudioPos = 0;
    TheStream().XLAudRdy = static_cast<std::uint16_t>(TheStream().XLAudRdy + 1);
    if (TheStream().XLAudRdy == 2) TheStream().XLAudStarted = 1;
    if (!(flags & nxl::kAudioMore)) TheStream().XLAudNoMore = 1;
}

// Sample bytes of a slice: never more than its frame holds.
static std::uint16_t sliceBytes(nxl::Bytes f, std::uint32_t size) {
    std::uint32_t room = size > nxl::kHeaderBytes ? size - nxl::kHeaderBytes : 0;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(get16(f, nxl::kAudioBytes), room));
}

static XLStep audioFrame(nxl::Bytes f, std::uint32_t size) {
    if (timeNotYet(get32(f, nxl::kTimeCode))) return XL_WAITTIME;
    if (size >= nxl::kMaxSliceSize) {
        skipFrame(size);
        return XL_WORKED;
    }
    size = frameSize(size);
    if (XLBufUsed() < size) return XL_WAITDATA;
    std::uint16_t data = static_cast<std::uint16_t>(TheStream().XLReadPos + nxl::kHeaderBytes);
    XLConsume(size);
    if (TheStream().XLAudioLen == 0) return XL_WORKED;
    std::uint16_t n = std::min<std::uint16_t>(
        sliceBytes(f, size),
        static_cast<std::uint16_t>(TheStream().XLAudioLen - TheStream().XLAudioPos));
    XLPeek(data,
           TheStream().XLAudioBuf + TheStream().XLAudFilling * TheStream().XLAudioLen +
               TheStream().XLAudioPos,
           n);
    TheStream().XLAudioPos = static_cast<std::uint16_t>(TheStream().XLAudioPos + n);
    if (TheStream().XLAudioPos >= TheStream().XLAudioLen)
        audioBufferDone(get16(f, nxl::kAudioFlags));
    return XL_WORKED;
}

static XLStep effectFrame(nxl::Bytes f, std::uint32_t size) {
    if (size >= nxl::kMaxSliceSize) {
        skipFrame(size);
        return XL_WORKED;
    }
    size = frameSize(size);
    if (XLBufUsed() < size) return XL_WAITDATA;
    std::uint16_t data = static_cast<std::uint16_t>(TheStream().XLReadPos + nxl::kHeaderBytes);
    XLConsume(size);
    if (TheStream().XLAudioLen == 0) return XL_WORKED;
    if (get16(f, nxl::kAudioFlags) & nxl::kEffectStart) {
        TheStream().XLFXLoaded = 0;
        TheStream().XLFXReady = 0;
        // The held effect is as long as its buffer at most.
        TheStream().XLFXSize = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(get16(f, nxl::kFXTotal), kXLEffectBufSize));
    }
    std::uint16_t n = std::min<std::uint16_t>(
        sliceBytes(f, size),
        static_cast<std::uint16_t>(TheStream().XLFXSize - TheStream().XLFXLoaded));
    XLPeek(data, TheStream().XLEffectBuf + TheStream().XLFXLoaded, n);
    TheStream().XLFXLoaded = static_cast<std::uint16_t>(TheStream().XLFXLoaded + n);
    if (TheStream().XLFXLoaded == TheStream().XLFXSize) TheStream().XLFXReady = 1;
    return XL_WORKED;
}

// State 0: one look at the frame header at the read position.
static XLStep examineHeader() {
    if (XLBufUsed() < nxl::kHeaderBytes) return XL_WAITDATA;
    std::uint8_t head[nxl::kHeaderBytes];
    XLPeek(TheStream().XLReadPos, head, sizeof head);
    nxl::Bytes f(head);
    TheStream().XLFrameNum = get32(f, nxl::kFrame);
    std::uint8_t type = f[nxl::kType];
    std::uint8_t flags = f[nxl::kFlags];
    std::uint32_t size = get32(f, nxl::kSize);
    if (type != nxl::kGraphics)
        TheStream().XLNFrames = static_cast<std::uint16_t>(TheStream().XLNFrames + 1);

    XLStep r = XL_WORKED;
    switch (type) {
        case nxl::kGraphics:
            r = graphicsFrame(f, size);
            break;
        case nxl::kAudio:
            r = audioFrame(f, size);
            break;
        case nxl::kInput:
            std::copy(head, head + sizeof head, TheStream().XLInput[get16(f, nxl::kStream) & 0x0F]);
            XLConsume(nxl::kHeaderBytes);
            break;
        case nxl::kEffect:
            r = effectFrame(f, size);
            break;
        case nxl::kBar:
            std::copy(head, head + sizeof head, TheStream().XLBar[get16(f, nxl::kBarSlot) & 1]);
            XLConsume(nxl::kHeaderBytes);
            break;
        case nxl::kEnd:
            TheStream().XLStopEvt = 0;
            TheStream().XLStopNow = 1;
            return XL_WORKED;
        default:
            skipFrame(size);
            break;
    }
    if (r == XL_WORKED)
        XLInputCheck(type, flags, static_cast<std::uint8_t>(get16(f, nxl::kStream) & 0x0F));
    return r;
}

// State 3: drop what has arrived of the frame being skipped.
static XLStep skipBytes() {
    std::uint32_t n = std::min<std::uint32_t>(XLBufUsed(), TheStream().XLFrameLeft);
    XLConsume(n);
    TheStream().XLFrameLeft -= n;
    if (TheStream().XLFrameLeft == 0) TheStream().XLState = 0;
    return n ? XL_WORKED : XL_WAITDATA;
}

XLStep XLStepMachine() {
    switch (TheStream().XLState) {
        case 0:
            return examineHeader();
        case 1:
            return XLDecodeLines(kXLExtraLines);
        case 3:
            return skipBytes();
        default:
            TheStream().XLState = 0;
            return XL_WORKED;
    }
}

void XLDebug() {
    XLStepMachine();
}
