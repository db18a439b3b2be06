// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/stream/xl_video.h"

#include <span>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_regs.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_state.h"

void XLVidAttach() {
    TheStream().Vga = &vpc::vga();
}

void XLVidMapMask(std::uint8_t mask) {
    vpc::outp(vpc::kPortSeqIndex, vpc::kSeqMapMask);
    vpc::outp(vpc::kPortSeqData, mask);
}

void XLVidWrite(std::uint16_t dst, const std::uint8_t *src, std::uint32_t n) {
    auto &vga = *TheStream().Vga;
    while (n) {
        std::uint32_t part = std::min<std::uint32_t>(n, vpc::kVgaWindowBytes - dst);
        vga.writeMemBlock(dst, std::span<const std::uint8_t>(src, part));
        src += part;
        n -= part;
        dst = static_cast<std::uint16_t>(dst + part);
    }
}

void XLVidWriteRing(std::uint16_t dst, std::uint16_t src, std::uint32_t n) {
    std::uint32_t first = kXLRingSize - src;
    if (n <= first) {
        XLVidWrite(dst, TheStream().XLDiskBuf + src, n);
    } else {
        XLVidWrite(dst, TheStream().XLDiskBuf + src, first);
        XLVidWrite(static_cast<std::uint16_t>(dst + first), TheStream().XLDiskBuf, n - first);
    }
}

void XLVidWritePlanesRing(std::uint16_t dst, const std::uint16_t *src, int planes,
                          std::uint32_t n) {
    const std::uint8_t *from[4] = {nullptr, nullptr, nullptr, nullptr};
    bool whole = planes <= 4;
    for (int p = 0; p < planes && whole; ++p) {
        whole = src[p] + n <= kXLRingSize;
        from[p] = TheStream().XLDiskBuf + src[p];
    }
    if (whole) {
        // All planes of the line in one pass over video memory.
        TheStream().Vga->writePlanes(dst, from, n);
        return;
    }
    for (int p = 0; p < planes; ++p) {
        XLVidMapMask(static_cast<std::uint8_t>(1 << p));
        XLVidWriteRing(dst, src[p], n);
    }
}

void XLVidFill(std::uint16_t dst, std::uint32_t n, std::uint8_t v) {
    auto &vga = *TheStream().Vga;
    while (n) {
        std::uint32_t part = std::min<std::uint32_t>(n, vpc::kVgaWindowBytes - dst);
        vga.fillMem(dst, part, v);
        n -= part;
        dst = static_cast<std::uint16_t>(dst + part);
    }
}

void XLVidLatchCopy(std::uint16_t dst, std::uint16_t src, std::uint32_t n) {
    auto &vga = *TheStream().Vga;
    vpc::outp(vpc::kPortGfxIndex, vpc::kGfxMode);
    std::uint8_t mode = vpc::inp(vpc::kPortGfxData);
    vpc::outp(vpc::kPortGfxData, static_cast<std::uint8_t>((mode & 0xF0) | 0x01));
    XLVidMapMask(kAllPlanes);
    for (std::uint32_t i = 0; i < n; ++i) {
        vga.readMem(static_cast<std::uint16_t>(src + i));
        vga.writeMem(static_cast<std::uint16_t>(dst + i), 0);
    }
    vpc::outp(vpc::kPortGfxIndex, vpc::kGfxMode);
    vpc::outp(vpc::kPortGfxData, mode);
}

void XLVidStart(std::uint16_t address) {
    // The two halves go out back to back; the CRTC takes them at the next retrace.
    vpc::outp(vpc::kPortCrtcIndex, vpc::kCrtcStartHigh);
    vpc::outp(vpc::kPortCrtcData, static_cast<std::uint8_t>(address >> 8));
    vpc::outp(vpc::kPortCrtcIndex, vpc::kCrtcStartLow);
    vpc::outp(vpc::kPortCrtcData, static_cast<std::uint8_t>(address));
}
