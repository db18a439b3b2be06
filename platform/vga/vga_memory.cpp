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

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace vpc {
namespace {

constexpr std::uint32_t spread(std::uint8_t b) {
    return b * 0x01010101u;
}

// A 4-bit plane set as a word with 0xFF in each chosen plane's byte.
constexpr std::uint32_t planeBytes(std::uint8_t planes) {
    std::uint32_t w = 0;
    for (int p = 0; p < 4; ++p)
        if (planes & (1 << p)) w |= 0xFFu << (8 * p);
    return w;
}

constexpr std::uint8_t rotateRight(std::uint8_t v, int n) {
    return static_cast<std::uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}

}  // namespace

void Vga::updateWritePath() {
    chain4_ = (seq_[kSeqMemoryMode] & kSeqChain4) != 0;
    oddEven_ = !chain4_ && (seq_[kSeqMemoryMode] & kSeqOddEvenOff) == 0;
    mapMask32_ = planeBytes(seq_[kSeqMapMask] & 0x0F);
    bitMask32_ = spread(gfx_[kGfxBitMask]);
    setReset32_ = planeBytes(gfx_[kGfxSetReset] & 0x0F);
    enableSetReset32_ = planeBytes(gfx_[kGfxEnableSetReset] & 0x0F);
    fastPath_ = (gfx_[kGfxMode] & 0x03) == 0 && gfx_[kGfxDataRotate] == 0 &&
                (gfx_[kGfxEnableSetReset] & 0x0F) == 0 && gfx_[kGfxBitMask] == 0xFF;
}

void Vga::setPlaneByte(int plane, std::uint32_t offset, std::uint8_t v) {
    const int shift = 8 * (plane & 3);
    std::uint32_t &w = mem_[offset & 0xFFFF];
    w = (w & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
    ++generation_;
}

// One CPU byte into the planes of `planeMask` (a word of 0xFF bytes) at `addr`.
void Vga::planarWrite(std::uint32_t addr, std::uint32_t planeMask, std::uint8_t v) {
    std::uint32_t &cell = mem_[addr];
    if (fastPath_) {
        cell = (cell & ~planeMask) | (spread(v) & planeMask);
        return;
    }
    if ((gfx_[kGfxMode] & 0x03) == 1) {
        cell = (cell & ~planeMask) | (latch_ & planeMask);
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
            data = planeBytes(v & 0x0F);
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
        const std::uint32_t care = planeBytes(gfx_[kGfxColorDontCare] & 0x0F);
        const std::uint32_t diff = (latch_ ^ planeBytes(gfx_[kGfxColorCompare] & 0x0F)) & care;
        const std::uint8_t any =
            static_cast<std::uint8_t>(diff | (diff >> 8) | (diff >> 16) | (diff >> 24));
        return static_cast<std::uint8_t>(~any);
    }
    return static_cast<std::uint8_t>(latch_ >> (8 * plane));
}

std::uint8_t Vga::readMem(std::uint32_t offset) {
    offset &= 0xFFFF;
    if (chain4_) return planarRead(offset & ~3u, offset & 3);
    if (oddEven_) return planarRead(offset & ~1u, (gfx_[kGfxReadMap] & 2) | (offset & 1));
    return planarRead(offset, gfx_[kGfxReadMap] & 3);
}

void Vga::writeMem(std::uint32_t offset, std::uint8_t v) {
    offset &= 0xFFFF;
    ++generation_;
    if (chain4_)
        planarWrite(offset & ~3u, mapMask32_ & (0xFFu << (8 * (offset & 3))), v);
    else if (oddEven_)
        planarWrite(offset & ~1u, mapMask32_ & (offset & 1 ? 0xFF00FF00u : 0x00FF00FFu), v);
    else
        planarWrite(offset, mapMask32_, v);
    if (writeCost_) chargeWrites(1);
}

void Vga::writeMemBlock(std::uint32_t offset, std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    ++generation_;
    if (!chain4_ && !oddEven_ && fastPath_) {
        const std::uint32_t mask = mapMask32_, keep = ~mask;
        static_assert(std::endian::native == std::endian::little,
                      "plane p is byte p of a memory cell");
        const int lane = mask == 0xFFu         ? 0
                         : mask == 0xFF00u     ? 1
                         : mask == 0xFF0000u   ? 2
                         : mask == 0xFF000000u ? 3
                                               : -1;
        const std::uint8_t *src = data.data();
        std::size_t left = data.size();
        offset &= 0xFFFF;
        while (left > 0) {
            // Up to the end of the window, then on from its start.
            const std::size_t run = std::min<std::size_t>(left, kVgaWindowBytes - offset);
            std::uint32_t *cell = mem_.data() + offset;
            if (lane >= 0) {
                // One plane: its bytes are every fourth byte of the cells.
                std::uint8_t *bytes = reinterpret_cast<std::uint8_t *>(cell) + lane;
                for (std::size_t i = 0; i < run; ++i) bytes[4 * i] = src[i];
            } else {
                for (std::size_t i = 0; i < run; ++i)
                    cell[i] = (cell[i] & keep) | (spread(src[i]) & mask);
            }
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

void Vga::fillMem(std::uint32_t offset, std::uint32_t count, std::uint8_t v) {
    if (count == 0) return;
    ++generation_;
    if (!chain4_ && !oddEven_ && fastPath_) {
        const std::uint32_t keep = ~mapMask32_;
        const std::uint32_t value = spread(v) & mapMask32_;
        std::uint32_t left = count;
        offset &= 0xFFFF;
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
