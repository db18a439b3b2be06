// SPDX-License-Identifier: GPL-3.0-or-later
// CPU access to video memory through the 0xA000 window.
//
// Memory is one 32-bit word per address, plane p in byte p, so the four
// latches are one word and the write modes work on all planes at once.
//   chain-4 (sequencer 4 bit 3): address bits 0-1 pick the plane, the plane
//     address is the CPU address with those bits cleared.
//   odd/even (sequencer 4 bit 2 clear): bit 0 picks plane 0/2 or 1/3.
//   write mode 0: rotate, set/reset per plane, function with the latches, bit mask
//   write mode 1: the latches are stored as they are
//   write mode 2: bit p of the CPU byte fills plane p, then function and bit mask
//   write mode 3: set/reset fills the planes, the rotated CPU byte ANDs the bit mask
//   read mode 0: the plane of read map select; read mode 1: colour compare
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace vpc {
namespace {

constexpr std::uint32_t spread(std::uint8_t b) {
    return b * 0x01010101u;
}

constexpr std::uint8_t rotateRight(std::uint8_t v, int n) {
    return static_cast<std::uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}

static_assert(std::endian::native == std::endian::little, "plane p is byte p of a memory cell");

// n CPU bytes, one to each cell in turn, into the planes of `mask` (0xFF per
// plane byte): what write mode 0 does with nothing but the map mask set.
void storeSpread(std::uint32_t *cell, const std::uint8_t *src, std::size_t n, std::uint32_t mask) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i lo = _mm_unpacklo_epi8(b, b), hi = _mm_unpackhi_epi8(b, b);
        const __m128i w[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                              _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
        for (int j = 0; j < 4; ++j) {
            __m128i *c = reinterpret_cast<__m128i *>(cell + i + 4 * j);
            const __m128i old = _mm_loadu_si128(c);
            _mm_storeu_si128(c, _mm_or_si128(_mm_andnot_si128(m, old), _mm_and_si128(w[j], m)));
        }
    }
#endif
    for (; i < n; ++i) cell[i] = (cell[i] & ~mask) | (spread(src[i]) & mask);
}

}  // namespace

void Vga::updateWritePath() {
    chain4_ = (seq_[kSeqMemoryMode] & kSeqChain4) != 0;
    oddEven_ = !chain4_ && (seq_[kSeqMemoryMode] & kSeqOddEvenOff) == 0;
    mapMask32_ = kPlaneBytes[seq_[kSeqMapMask] & 0x0F];
    bitMask32_ = spread(gfx_[kGfxBitMask]);
    setReset32_ = kPlaneBytes[gfx_[kGfxSetReset] & 0x0F];
    enableSetReset32_ = kPlaneBytes[gfx_[kGfxEnableSetReset] & 0x0F];
    const int writeMode = gfx_[kGfxMode] & 0x03;
    const int function = (gfx_[kGfxDataRotate] >> 3) & 0x03;
    fastPath_ = writeMode == 0 && gfx_[kGfxDataRotate] == 0 &&
                (gfx_[kGfxEnableSetReset] & 0x0F) == 0 && gfx_[kGfxBitMask] == 0xFF;
    if (chain4_ || oddEven_)
        writeKind_ = WriteKind::Full;
    else if (fastPath_)
        writeKind_ = WriteKind::Plain;
    else if (writeMode == 1)
        writeKind_ = WriteKind::Latches;
    else if (writeMode == 2 && function == 0)
        writeKind_ = WriteKind::Mode2;
    else
        writeKind_ = WriteKind::Full;
    plainRead_ = !chain4_ && !oddEven_ && (gfx_[kGfxMode] & 0x08) == 0;
    readShift_ = 8 * (gfx_[kGfxReadMap] & 3);
}

void Vga::touchRange(std::uint32_t addr, std::uint32_t count) {
    ++generation_;
    if (count == 0) return;
    addr &= 0xFFFF;
    if (count >= kVgaWindowBytes) {
        blockStamp_.fill(writeStamp_);
        return;
    }
    const std::uint32_t first = addr >> kDirtyShift;
    const std::uint32_t last = ((addr + count - 1) & 0xFFFF) >> kDirtyShift;
    if (first <= last && addr + count <= kVgaWindowBytes) {
        std::fill(&blockStamp_[first], &blockStamp_[last] + 1, writeStamp_);
    } else {
        std::fill(&blockStamp_[first], blockStamp_.data() + kDirtyBlocks, writeStamp_);
        std::fill(&blockStamp_[0], &blockStamp_[last] + 1, writeStamp_);
    }
}

void Vga::setPlaneByte(int plane, std::uint32_t offset, std::uint8_t v) {
    const int shift = 8 * (plane & 3);
    std::uint32_t &w = mem_[offset & 0xFFFF];
    w = (w & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
    touch(offset & 0xFFFF);
}

void Vga::fillPlanes(std::uint32_t mask, std::uint32_t even, std::uint32_t odd) {
    for (std::uint32_t a = 0; a < kVgaWindowBytes; a += 2) {
        mem_[a] = (mem_[a] & ~mask) | (even & mask);
        mem_[a + 1] = (mem_[a + 1] & ~mask) | (odd & mask);
    }
    touchRange(0, kVgaWindowBytes);
}

// One CPU byte into the planes of `planeMask` (a word of 0xFF bytes) at `addr`.
void Vga::planarWrite(std::uint32_t addr, std::uint32_t planeMask, std::uint8_t v) {
    std::uint32_t &cell = mem_[addr];
    if (fastPath_) {
        cell = (cell & ~planeMask) | (spread(v) & planeMask);
        return;
    }
    const std::uint8_t dr = gfx_[kGfxDataRotate];
    const int rotate = dr & 0x07;
    const int function = (dr >> 3) & 0x03;
    std::uint32_t data;
    std::uint32_t bitMask = bitMask32_;
    switch (gfx_[kGfxMode] & 0x03) {
        case 1:
            cell = (cell & ~planeMask) | (latch_ & planeMask);
            return;
        case 2:
            data = kPlaneBytes[v & 0x0F];
            break;
        case 3:
            data = setReset32_;
            bitMask &= spread(rotateRight(v, rotate));
            break;
        default: {
            const std::uint32_t rotated = spread(rotateRight(v, rotate));
            data = (rotated & ~enableSetReset32_) | (setReset32_ & enableSetReset32_);
            break;
        }
    }
    switch (function) {
        case 1:
            data &= latch_;
            break;
        case 2:
            data |= latch_;
            break;
        case 3:
            data ^= latch_;
            break;
        default:
            break;
    }
    const std::uint32_t result = (data & bitMask) | (latch_ & ~bitMask);
    cell = (cell & ~planeMask) | (result & planeMask);
}

std::uint8_t Vga::planarRead(std::uint32_t addr, int plane) {
    latch_ = mem_[addr];
    if (gfx_[kGfxMode] & 0x08) {
        // Colour compare: a bit is 1 where every plane that is cared about
        // matches the colour compare register.
        const std::uint32_t care = kPlaneBytes[gfx_[kGfxColorDontCare] & 0x0F];
        const std::uint32_t diff = (latch_ ^ kPlaneBytes[gfx_[kGfxColorCompare] & 0x0F]) & care;
        const std::uint8_t any =
            static_cast<std::uint8_t>(diff | (diff >> 8) | (diff >> 16) | (diff >> 24));
        return static_cast<std::uint8_t>(~any);
    }
    return static_cast<std::uint8_t>(latch_ >> (8 * plane));
}

std::uint8_t Vga::readMemFull(std::uint32_t offset) {
    if (chain4_) return planarRead(offset & ~3u, offset & 3);
    if (oddEven_) return planarRead(offset & ~1u, (gfx_[kGfxReadMap] & 2) | (offset & 1));
    return planarRead(offset, gfx_[kGfxReadMap] & 3);
}

void Vga::writeMemFull(std::uint32_t offset, std::uint8_t v) {
    if (chain4_) {
        touch(offset & ~3u);
        planarWrite(offset & ~3u, mapMask32_ & (0xFFu << (8 * (offset & 3))), v);
    } else if (oddEven_) {
        touch(offset & ~1u);
        planarWrite(offset & ~1u, mapMask32_ & (offset & 1 ? 0xFF00FF00u : 0x00FF00FFu), v);
    } else {
        touch(offset);
        planarWrite(offset, mapMask32_, v);
    }
    if (writeCost_) chargeWrites(1);
}

void Vga::writeMemBlock(std::uint32_t offset, std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    offset &= 0xFFFF;
    if (writeKind_ == WriteKind::Plain) {
        touchRange(offset, static_cast<std::uint32_t>(data.size()));
        const std::uint8_t *src = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            // Up to the end of the window, then on from its start.
            const std::size_t run = std::min<std::size_t>(left, kVgaWindowBytes - offset);
            storeSpread(mem_.data() + offset, src, run, mapMask32_);
            src += run;
            left -= run;
            offset = 0;
        }
    } else {
        const Nanos cost = writeCost_;
        writeCost_ = 0;
        for (std::uint8_t b : data) writeMem(offset++, b);
        writeCost_ = cost;
    }
    if (writeCost_) chargeWrites(static_cast<std::uint32_t>(data.size()));
}

void Vga::writePixelsUnchained(std::uint32_t offset, std::span<const std::uint8_t> pixels) {
    const std::size_t cells = pixels.size() / 4;
    if (writeKind_ == WriteKind::Plain && pixels.size() % 4 == 0) {
        // Each plane's byte of a cell is one pixel: the row is the cells.
        offset &= 0xFFFF;
        touchRange(offset, static_cast<std::uint32_t>(cells));
        const std::uint8_t *src = pixels.data();
        std::size_t left = cells;
        while (left > 0) {
            const std::size_t run = std::min<std::size_t>(left, kVgaWindowBytes - offset);
            std::memcpy(mem_.data() + offset, src, 4 * run);
            src += 4 * run;
            left -= run;
            offset = 0;
        }
        if (writeCost_)
            for (int k = 0; k < 4; ++k) chargeWrites(static_cast<std::uint32_t>(cells));
        return;
    }
    const std::uint8_t mapMask = seq_[kSeqMapMask];
    std::uint8_t run[kVgaWindowBytes / 4];
    for (int k = 0; k < 4; ++k) {
        const std::size_t n = (pixels.size() + 3 - static_cast<std::size_t>(k)) / 4;
        const std::size_t part = std::min(n, sizeof run);
        for (std::size_t i = 0; i < part; ++i) run[i] = pixels[4 * i + static_cast<std::size_t>(k)];
        seq_[kSeqMapMask] = static_cast<std::uint8_t>(1 << k);
        updateWritePath();
        writeMemBlock(offset, std::span<const std::uint8_t>(run, part));
    }
    seq_[kSeqMapMask] = mapMask;
    updateWritePath();
}

namespace {
// n cells from four plane rows: byte k of cell i is planes[k][i].
void storeInterleaved(std::uint32_t *cell, const std::uint8_t *const planes[4], std::size_t n) {
    const std::uint8_t *p0 = planes[0], *p1 = planes[1], *p2 = planes[2], *p3 = planes[3];
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p1 + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p2 + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p3 + i));
        const __m128i abLo = _mm_unpacklo_epi8(a, b), abHi = _mm_unpackhi_epi8(a, b);
        const __m128i cdLo = _mm_unpacklo_epi8(c, d), cdHi = _mm_unpackhi_epi8(c, d);
        __m128i *out = reinterpret_cast<__m128i *>(cell + i);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(abLo, cdLo));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(abLo, cdLo));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(abHi, cdHi));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(abHi, cdHi));
    }
#endif
    for (; i < n; ++i)
        cell[i] = p0[i] | (std::uint32_t{p1[i]} << 8) | (std::uint32_t{p2[i]} << 16) |
                  (std::uint32_t{p3[i]} << 24);
}
}  // namespace

void Vga::writePlanes(std::uint32_t offset, const std::uint8_t *const planes[4], std::size_t n) {
    if (n == 0) return;
    offset &= 0xFFFF;
    if (writeKind_ == WriteKind::Plain) {
        touchRange(offset, static_cast<std::uint32_t>(std::min<std::size_t>(n, kVgaWindowBytes)));
        const bool all = planes[0] && planes[1] && planes[2] && planes[3];
        std::size_t done = 0;
        while (done < n) {
            const std::size_t run = std::min<std::size_t>(n - done, kVgaWindowBytes - offset);
            std::uint32_t *cell = mem_.data() + offset;
            if (all) {
                const std::uint8_t *const from[4] = {planes[0] + done, planes[1] + done,
                                                     planes[2] + done, planes[3] + done};
                storeInterleaved(cell, from, run);
            } else {
                for (int k = 0; k < 4; ++k)
                    if (planes[k]) storeSpread(cell, planes[k] + done, run, 0xFFu << (8 * k));
            }
            done += run;
            offset = (offset + static_cast<std::uint32_t>(run)) & 0xFFFF;
        }
        if (writeCost_)
            for (int k = 0; k < 4; ++k)
                if (planes[k]) chargeWrites(static_cast<std::uint32_t>(n));
        return;
    }
    const std::uint8_t mapMask = seq_[kSeqMapMask];
    for (int k = 0; k < 4; ++k) {
        if (!planes[k]) continue;
        seq_[kSeqMapMask] = static_cast<std::uint8_t>(1 << k);
        updateWritePath();
        writeMemBlock(offset, std::span<const std::uint8_t>(planes[k], n));
    }
    seq_[kSeqMapMask] = mapMask;
    updateWritePath();
}

void Vga::fillMem(std::uint32_t offset, std::uint32_t count, std::uint8_t v) {
    if (count == 0) return;
    offset &= 0xFFFF;
    if (writeKind_ == WriteKind::Plain) {
        touchRange(offset, count);
        const std::uint32_t keep = ~mapMask32_;
        const std::uint32_t value = spread(v) & mapMask32_;
        std::uint32_t left = count;
        while (left > 0) {
            const std::uint32_t run = std::min<std::uint32_t>(left, kVgaWindowBytes - offset);
            std::uint32_t *cell = mem_.data() + offset;
            for (std::uint32_t i = 0; i < run; ++i) cell[i] = (cell[i] & keep) | value;
            left -= run;
            offset = 0;
        }
    } else {
        const Nanos cost = writeCost_;
        writeCost_ = 0;
        for (std::uint32_t i = 0; i < count; ++i) writeMem(offset++, v);
        writeCost_ = cost;
    }
    if (writeCost_) chargeWrites(count);
}

void Vga::readMemBlock(std::uint32_t offset, std::span<std::uint8_t> out) {
    for (std::uint8_t &b : out) b = readMem(offset++);
}

}  // namespace vpc
