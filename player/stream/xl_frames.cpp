// The frame state machine: examines frame headers as their time comes, hands
// picture lines to the decoder, fills the stream sound buffers and the held
// effect, stores input tables and bars, and skips what it does not show.
#include <algorithm>

#include "player/stream/nxl_format.h"
#include "player/stream/xl_ring.h"
#include "player/stream/xl_state.h"
#include "player/stream/xl_video.h"

using nxl::get16;
using nxl::get32;

// Longest picture line accepted: a 640-pixel 256-colour line. Longer lines come
// only from damaged files and could never fit the ring.
static constexpr std::uint32_t kMaxLineBytes = 640;

std::uint16_t XLBufUsed() {
    return static_cast<std::uint16_t>(XLWritePos - XLReadPos);
}

void XLDoTimer() {
    XLTimer = XLTimer + 1;
    XLJiffy = XLJiffy + 1;
}

void XLGo() {
    XLVidAttach();
    XLState = 0;
    XLTimer = 0;
    XLFirstClear = 1;
    XLDrawBuf = 0;
    XLCurDBuf = 1;
    XLJiffy = 0;
    XLNeedSwap = 0;
    XLAudStarted = 0;
    XLAudFilling = 0;
    XLAudRdy = 0;
    XLAudNoMore = 0;
    XLAudioPos = 0;
    XLFXPlayLen = 0;
    XLFXLoaded = 0;
    XLFXSize = 0;
    XLFXReady = 0;
    XLWaitInput = 0;
    XLFrameLeft = 0;
}

void XLStop() {
    XLAudStarted = 0;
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
        XLFrameLeft = size;
        XLState = 3;
    }
}

static bool timeNotYet(std::uint32_t timeCode) {
    return static_cast<std::int64_t>(XLTimer) < static_cast<std::int64_t>(timeCode);
}

// A graphics frame is decoded only when its palette and lines lie inside its Size
// and the palette fits PalBuf; anything else is skipped whole.
static bool graphicsFits(nxl::Bytes f, std::uint32_t size) {
    std::uint32_t colours = get16(f, nxl::kGColours);
    if (colours > 256) return false;
    std::uint32_t line = nxl::lineBytes(get16(f, nxl::kGWidth), XLPixDepth);
    if (line > kMaxLineBytes) return false;
    std::uint64_t need = nxl::kHeaderBytes + 3ull * colours +
                         static_cast<std::uint64_t>(line) * get16(f, nxl::kGLines);
    return need <= size;
}

static XLStep graphicsFrame(nxl::Bytes f, std::uint32_t size) {
    std::uint16_t stream = get16(f, nxl::kStream);
    if (stream != 0 && stream != XLCurStream) {
        skipFrame(size);
        return XL_WORKED;
    }
    if (timeNotYet(get32(f, nxl::kTimeCode))) return XL_WAITTIME;
    if (XLNeedSwap) return XL_WAITTIME;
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
        XLFXPlayPos = fxStart;
        if (static_cast<std::uint32_t>(XLFXLoaded) >=
            static_cast<std::uint32_t>(fxStart) + fxLength)
            XLFXPlayLen = static_cast<std::int16_t>(fxLength);
    }
    XLShowFlags = f[nxl::kGShow];
    XLPeek(static_cast<std::uint16_t>(XLReadPos + nxl::kHeaderBytes), PalBuf, 3u * colours);
    PalLen = colours;
    XLConsume(head);
    XLFrameLeft = size - head;

    std::uint16_t width = get16(f, nxl::kGWidth);
    std::uint16_t gx = get16(f, nxl::kGX);
    std::uint16_t gy = get16(f, nxl::kGY);
    bool planar = XLStoreType == 0;
    XLPlaneBytes = planar ? static_cast<std::uint16_t>(width / 8) : width;
    XLLineBytes = static_cast<std::uint16_t>(nxl::lineBytes(width, XLPixDepth));
    XLLinesLeft = get16(f, nxl::kGLines);
    XLBufPos = static_cast<std::uint16_t>(gy * XLScrLinLen + (planar ? gx / 8 : gx / 4) +
                                          XLScrPgOfs + XLScrLinOfs + XLDrawBuf * XLBufSiz);
    XLLineMode = f[nxl::kGMode];
    XLState = 1;
    XLNFrames = static_cast<std::uint16_t>(XLNFrames + 1);
    return XL_WORKED;
}

// Completes the sound buffer being filled: the second completed buffer starts
// the sound; a slice without the more-follows flag makes it the last.
static void audioBufferDone(std::uint16_t flags) {
    XLAudStopAtBuf = XLAudFilling;
    XLAudFilling = static_cast<std::uint8_t>((XLAudFilling + 1) % 4);
    XLAudioPos = 0;
    XLAudRdy = static_cast<std::uint16_t>(XLAudRdy + 1);
    if (XLAudRdy == 2) XLAudStarted = 1;
    if (!(flags & nxl::kAudioMore)) XLAudNoMore = 1;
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
    std::uint16_t data = static_cast<std::uint16_t>(XLReadPos + nxl::kHeaderBytes);
    XLConsume(size);
    if (XLAudioLen == 0) return XL_WORKED;
    std::uint16_t n = std::min<std::uint16_t>(sliceBytes(f, size),
                                              static_cast<std::uint16_t>(XLAudioLen - XLAudioPos));
    XLPeek(data, XLAudioBuf + XLAudFilling * XLAudioLen + XLAudioPos, n);
    XLAudioPos = static_cast<std::uint16_t>(XLAudioPos + n);
    if (XLAudioPos >= XLAudioLen) audioBufferDone(get16(f, nxl::kAudioFlags));
    return XL_WORKED;
}

static XLStep effectFrame(nxl::Bytes f, std::uint32_t size) {
    if (size >= nxl::kMaxSliceSize) {
        skipFrame(size);
        return XL_WORKED;
    }
    size = frameSize(size);
    if (XLBufUsed() < size) return XL_WAITDATA;
    std::uint16_t data = static_cast<std::uint16_t>(XLReadPos + nxl::kHeaderBytes);
    XLConsume(size);
    if (XLAudioLen == 0) return XL_WORKED;
    if (get16(f, nxl::kAudioFlags) & nxl::kEffectStart) {
        XLFXLoaded = 0;
        XLFXReady = 0;
        // The held effect is as long as its buffer at most.
        XLFXSize = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(get16(f, nxl::kFXTotal), kXLEffectBufSize));
    }
    std::uint16_t n = std::min<std::uint16_t>(sliceBytes(f, size),
                                              static_cast<std::uint16_t>(XLFXSize - XLFXLoaded));
    XLPeek(data, XLEffectBuf + XLFXLoaded, n);
    XLFXLoaded = static_cast<std::uint16_t>(XLFXLoaded + n);
    if (XLFXLoaded == XLFXSize) XLFXReady = 1;
    return XL_WORKED;
}

// State 0: one look at the frame header at the read position.
static XLStep examineHeader() {
    if (XLBufUsed() < nxl::kHeaderBytes) return XL_WAITDATA;
    std::uint8_t head[nxl::kHeaderBytes];
    XLPeek(XLReadPos, head, sizeof head);
    nxl::Bytes f(head);
    XLFrameNum = get32(f, nxl::kFrame);
    std::uint8_t type = f[nxl::kType];
    std::uint8_t flags = f[nxl::kFlags];
    std::uint32_t size = get32(f, nxl::kSize);
    if (type != nxl::kGraphics) XLNFrames = static_cast<std::uint16_t>(XLNFrames + 1);

    XLStep r = XL_WORKED;
    switch (type) {
        case nxl::kGraphics:
            r = graphicsFrame(f, size);
            break;
        case nxl::kAudio:
            r = audioFrame(f, size);
            break;
        case nxl::kInput:
            std::copy(head, head + sizeof head, XLInput[get16(f, nxl::kStream) & 0x0F]);
            XLConsume(nxl::kHeaderBytes);
            break;
        case nxl::kEffect:
            r = effectFrame(f, size);
            break;
        case nxl::kBar:
            std::copy(head, head + sizeof head, XLBar[get16(f, nxl::kBarSlot) & 1]);
            XLConsume(nxl::kHeaderBytes);
            break;
        case nxl::kEnd:
            XLStopEvt = 0;
            XLStopNow = 1;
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
    std::uint32_t n = std::min<std::uint32_t>(XLBufUsed(), XLFrameLeft);
    XLConsume(n);
    XLFrameLeft -= n;
    if (XLFrameLeft == 0) XLState = 0;
    return n ? XL_WORKED : XL_WAITDATA;
}

XLStep XLStepMachine() {
    switch (XLState) {
        case 0:
            return examineHeader();
        case 1:
            return XLDecodeLines(kXLExtraLines);
        case 3:
            return skipBytes();
        default:
            XLState = 0;
            return XL_WORKED;
    }
}

void XLDebug() {
    XLStepMachine();
}
