// SPDX-License-Identifier: GPL-3.0-or-later
// Picture lines of graphics frames onto the hidden page, and the flip that
// shows it with the frame's palette and score bars.
//
// 256 colours: unchained 320 x 200, pixel x of a line in plane x mod 4 at byte
// x / 4. 16 colours: planar, eight pixels a byte, leftmost in the top bit.
#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/events/cursor_bar.h"
#include "player/graphics/graphics.h"
#include "player/graphics/vga_modes.h"
#include "player/stream/nxl_format.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_state.h"
#include "player/stream/xl_video.h"

namespace {

constexpr int kBarScreenWidth = 320;  // bars use the 256-colour layout
constexpr int kBarScreenLines = 200;
constexpr int kScores = 10;

// The line just drawn ends; a picture whose last line this was may be shown.
void endOfLines() {
    if (TheStream().XLShowFlags & nxl::kShowFlip) TheStream().XLNeedSwap = 1;
    TheStream().XLState = TheStream().XLFrameLeft ? 3 : 0;
}

}  // namespace

void XLMkExpTab() {
    for (int v = 0; v < 256; ++v) {
        std::uint16_t w = 0;
        for (int i = 0; i < 8; ++i)
            if (v & (1 << i)) w = static_cast<std::uint16_t>(w | (3u << (2 * i)));
        // Bytes swapped, so the word written little-endian puts the left pixels first.
        TheStream().XLExpTab[v] = static_cast<std::uint16_t>((w >> 8) | (w << 8));
    }
}

// Copies the screen line above d to d in all four planes at once.
static void XLDupLine(std::uint16_t d, std::uint32_t n) {
    XLVidLatchCopy(d, static_cast<std::uint16_t>(d - TheStream().XLScrLinLen), n);
}

static std::uint32_t drawPlanar(std::uint16_t src, std::uint16_t d) {
    std::uint32_t pb = TheStream().XLPlaneBytes;
    if (!(TheStream().XLLineMode & nxl::kModeStretch)) {
        if (TheStream().XLPixDepth >= 1 && TheStream().XLPixDepth <= 4) {
            std::uint16_t s[4];
            for (int p = 0; p < TheStream().XLPixDepth; ++p)
                s[p] = static_cast<std::uint16_t>(src + p * pb);
            XLVidWritePlanesRing(d, s, TheStream().XLPixDepth, pb);
            XLVidMapMask(static_cast<std::uint8_t>(1 << (TheStream().XLPixDepth - 1)));
            return pb;
        }
        for (int p = 0; p < TheStream().XLPixDepth; ++p) {
            XLVidMapMask(static_cast<std::uint8_t>(1 << p));
            XLVidWriteRing(d, static_cast<std::uint16_t>(src + p * pb), pb);
        }
        return pb;
    }
    std::uint8_t wide[2 * 640];
    pb = std::min<std::uint32_t>(pb, sizeof wide / 2);
    for (int p = 0; p < TheStream().XLPixDepth; ++p) {
        std::uint16_t s = static_cast<std::uint16_t>(src + p * TheStream().XLPlaneBytes);
        for (std::uint32_t i = 0; i < pb; ++i) {
            std::uint16_t e =
                TheStream().XLExpTab[TheStream().XLDiskBuf[static_cast<std::uint16_t>(s + i)]];
            wide[2 * i] = static_cast<std::uint8_t>(e);
            wide[2 * i + 1] = static_cast<std::uint8_t>(e >> 8);
        }
        XLVidMapMask(static_cast<std::uint8_t>(1 << p));
        XLVidWrite(d, wide, 2 * pb);
    }
    return 2 * pb;
}

static std::uint32_t draw256(std::uint16_t src, std::uint16_t d) {
    std::uint32_t w = TheStream().XLPlaneBytes;
    if (!(TheStream().XLLineMode & nxl::kModeStretch)) {
        std::uint32_t q = w / 4;
        const std::uint16_t s[4] = {src, static_cast<std::uint16_t>(src + q),
                                    static_cast<std::uint16_t>(src + 2 * q),
                                    static_cast<std::uint16_t>(src + 3 * q)};
        XLVidWritePlanesRing(d, s, 4, q);
        XLVidMapMask(0x08);
        return q;
    }
    std::uint32_t h = w / 2;
    XLVidMapMask(0x03);
    XLVidWriteRing(d, src, h);
    XLVidMapMask(0x0C);
    XLVidWriteRing(d, static_cast<std::uint16_t>(src + h), h);
    return h;
}

XLStep XLIGraph() {
    if (TheStream().XLFirstClear) {
        TheStream().XLFirstClear = static_cast<std::uint16_t>(TheStream().XLFirstClear - 1);
        XLVidMapMask(kAllPlanes);
        XLVidFill(0, 2u * TheStream().XLBufSiz, 0);
    }
    if (TheStream().XLLinesLeft == 0) {  // a frame of no lines
        endOfLines();
        return XL_WORKED;
    }
    if (XLBufUsed() < TheStream().XLLineBytes) return XL_WAITDATA;
    std::uint16_t src = TheStream().XLReadPos;
    TheStream().XLReadPos =
        static_cast<std::uint16_t>(TheStream().XLReadPos + TheStream().XLLineBytes);
    std::uint16_t d = TheStream().XLBufPos;
    std::uint32_t drawn = TheStream().XLStoreType == 0 ? drawPlanar(src, d) : draw256(src, d);
    d = static_cast<std::uint16_t>(d + TheStream().XLScrLinLen);
    if (TheStream().XLLineMode & nxl::kModeSpace) {
        d = static_cast<std::uint16_t>(d + TheStream().XLScrLinLen);
    } else if (TheStream().XLLineMode & nxl::kModeDouble) {
        XLDupLine(d, drawn);
        d = static_cast<std::uint16_t>(d + TheStream().XLScrLinLen);
    }
    TheStream().XLBufPos = d;
    TheStream().XLFrameLeft -= TheStream().XLLineBytes;
    TheStream().XLLinesLeft = static_cast<std::uint16_t>(TheStream().XLLinesLeft - 1);
    if (TheStream().XLLinesLeft == 0) endOfLines();
    return XL_WORKED;
}

// Decodes n lines that have all arrived, plane by plane: the same writes as n
// calls of XLIGraph, with one map-mask change per plane instead of per line.
// Only for lines that need nothing of the line above (no doubling) and are not
// widened through the table.
static bool batchable() {
    bool doubled =
        (TheStream().XLLineMode & nxl::kModeDouble) && !(TheStream().XLLineMode & nxl::kModeSpace);
    bool widened = TheStream().XLStoreType == 0 && (TheStream().XLLineMode & nxl::kModeStretch);
    return !doubled && !widened && TheStream().XLFirstClear == 0;
}

static int XLIGraphLines(int n) {
    if (TheStream().XLLineBytes) n = std::min<int>(n, XLBufUsed() / TheStream().XLLineBytes);
    n = std::min<int>(n, TheStream().XLLinesLeft);
    if (n <= 0) return 0;
    std::uint16_t src = TheStream().XLReadPos, d = TheStream().XLBufPos;
    std::uint16_t step = static_cast<std::uint16_t>(
        TheStream().XLScrLinLen * (TheStream().XLLineMode & nxl::kModeSpace ? 2 : 1));
    auto planeRuns = [&](std::uint8_t mask, std::uint32_t from, std::uint32_t bytes) {
        XLVidMapMask(mask);
        for (int i = 0; i < n; ++i)
            XLVidWriteRing(static_cast<std::uint16_t>(d + i * step),
                           static_cast<std::uint16_t>(src + i * TheStream().XLLineBytes + from),
                           bytes);
    };
    // Every plane of a line at once: each plane's bytes land as plane-by-plane
    // writing puts them, lines in order.
    auto lineRuns = [&](int planes, std::uint32_t stride, std::uint32_t bytes) {
        for (int i = 0; i < n; ++i) {
            std::uint16_t s[4];
            for (int p = 0; p < planes; ++p)
                s[p] = static_cast<std::uint16_t>(src + i * TheStream().XLLineBytes + p * stride);
            XLVidWritePlanesRing(static_cast<std::uint16_t>(d + i * step), s, planes, bytes);
        }
        XLVidMapMask(static_cast<std::uint8_t>(1 << (planes - 1)));
    };
    std::uint32_t w = TheStream().XLPlaneBytes;
    if (TheStream().XLStoreType == 0 && TheStream().XLPixDepth >= 1 &&
        TheStream().XLPixDepth <= 4) {
        lineRuns(TheStream().XLPixDepth, w, w);
    } else if (TheStream().XLStoreType == 0) {
        for (int p = 0; p < TheStream().XLPixDepth; ++p)
            planeRuns(static_cast<std::uint8_t>(1 << p), p * w, w);
    } else if (!(TheStream().XLLineMode & nxl::kModeStretch)) {
        lineRuns(4, w / 4, w / 4);
    } else {
        planeRuns(0x03, 0, w / 2);
        planeRuns(0x0C, w / 2, w / 2);
    }
    TheStream().XLReadPos =
        static_cast<std::uint16_t>(TheStream().XLReadPos + n * TheStream().XLLineBytes);
    TheStream().XLBufPos = static_cast<std::uint16_t>(d + n * step);
    TheStream().XLFrameLeft -= static_cast<std::uint32_t>(n) * TheStream().XLLineBytes;
    TheStream().XLLinesLeft = static_cast<std::uint16_t>(TheStream().XLLinesLeft - n);
    if (TheStream().XLLinesLeft == 0) endOfLines();
    return n;
}

XLStep XLDecodeLines(int extra) {
    XLStep first = XLIGraph();
    if (first != XL_WORKED || TheStream().XLState != 1) return first;
    if (batchable()) {
        XLIGraphLines(extra);
        return XL_WORKED;
    }
    XLStep r = first;
    for (int i = 0; i < extra && TheStream().XLState == 1 && r == XL_WORKED; ++i) r = XLIGraph();
    return first;
}

void SetVGAPal(const std::uint8_t *pal, std::uint16_t count, std::uint16_t first) {
    // The write index, then the colours: one call into the card instead of a
    // port write per component.
    vpc::vga().writeDacColours(static_cast<std::uint8_t>(first),
                               std::span<const std::uint8_t>(pal, 3u * count));
}

// A bar's rectangle on the page being drawn, cut to the visible picture (the
// 320 x 200 screen), so that a long bar never runs on into the next lines or
// page. 256-colour streams have the unchained layout, 16-colour ones the
// planar one (one bit a pixel in each plane).
static void fillBar(int x, int y, int width, int height, std::uint8_t colour) {
    width = std::min(width, kBarScreenWidth - x);
    height = std::min(height, kBarScreenLines - y);
    if (width <= 0 || height <= 0) return;
    const unsigned row = static_cast<unsigned>(y) * TheStream().XLScrLinLen +
                         TheStream().XLDrawBuf * TheStream().XLBufSiz;
    if (TheStream().XLStoreType)
        VGARect13(x, row, width, height, colour);
    else
        VGARectPlanar(x, row, width, height, colour, TheStream().XLScrLinLen);
}

void XLDoBar(int slot) {
    nxl::Bytes bar(TheStream().XLBar[slot & 1], 64);
    std::uint16_t score = nxl::get16(bar, nxl::kBarScore);
    if (score >= kScores) return;
    std::uint16_t v = TheStream().XLScores[score];
    if (v == 0) return;
    int length = (nxl::get16(bar, nxl::kBarUnit) & 0xFF) * (v & 0xFF) + 1;
    int thick = nxl::get16(bar, nxl::kBarThick) + 1;
    bool vertical = nxl::get16(bar, nxl::kBarVertical) != 0;
    fillBar(nxl::get16(bar, nxl::kBarX), nxl::get16(bar, nxl::kBarY) & 0xFF,
            vertical ? thick : length, vertical ? length : thick,
            static_cast<std::uint8_t>(nxl::get16(bar, nxl::kBarColour)));
}

void XLDVBI() {
    if (!TheStream().XLNeedSwap) return;
    if (!(TheStream().XLShowFlags & nxl::kShowKeepPal)) {
        SetVGAPal(TheStream().PalBuf, TheStream().PalLen, 0);
        if (PaletteFixNeeded()) UpdateRM();
    }
    if (TheStream().XLShowFlags & nxl::kShowBar0) XLDoBar(0);
    if (TheStream().XLShowFlags & nxl::kShowBar1) XLDoBar(1);
    XLVidStart(static_cast<std::uint16_t>(TheStream().XLBufSiz * TheStream().XLDrawBuf));
    TheStream().XLShownBuf = TheStream().XLDrawBuf;
    std::swap(TheStream().XLDrawBuf, TheStream().XLCurDBuf);
    TheStream().XLNeedSwap = 0;
}
