// SPDX-License-Identifier: GPL-3.0-or-later
// Scanout: the displayed part of video memory as an RGB picture.
//
// The geometry is what the CRTC says: the visible scan lines are the
// vertical display end + 1; a graphics row repeats for (maximum scan line
// + 1) lines and twice more with double scan, and each distinct row is one
// row of the picture (320 x 200 for mode 0x13, 320 x 400 with line doubling
// off). A row is (horizontal display end + 1) character clocks of 4 pixels
// (256-colour) or 8 pixels (16-colour); text mode gives 8 or 9 dots per cell
// and every scan line. The memory address of a character clock is
// (start + row * offset * 2 + clock) times 4 (doubleword), 2 (word) or 1
// (byte mode). Pixel values go through the colour plane enable and the
// attribute palette (16-colour modes and text), the pixel mask and the DAC,
// whose 6-bit components become 8 bits as v * 255 / 63 rounded.
#include <algorithm>
#include <cstring>

#include "platform/vga/vga.h"

namespace vpc {
namespace {

// Plane k's byte of a 16-colour character clock as bit k of its eight 4-bit
// pixels, laid out in pairs: pixels 2j and 2j + 1 in the low and high nibble
// of byte 2j (the odd bytes stay clear).
struct PairSpread {
    std::uint64_t v[4][256];
    constexpr PairSpread() : v{} {
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < 256; ++b)
                for (int i = 0; i < 8; ++i)
                    if (b & (0x80 >> i))
                        v[k][b] |= std::uint64_t{1} << (16 * (i / 2) + 4 * (i % 2) + k);
    }
};
constexpr PairSpread kPairSpread;

}  // namespace

// dac32_: the 256 DAC colours after the pixel mask; lut16_: a 4-bit pixel
// value (after colour plane enable) through the attribute palette and colour
// select; pairLut16_: two such pixels, the left one in the low nibble.
void Vga::paletteLookup() {
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t *e = dac_[i & pelMask_];
        dac32_[i] =
            (std::uint32_t{dacTo8(e[0])} << 16) | (std::uint32_t{dacTo8(e[1])} << 8) | dacTo8(e[2]);
    }
    const std::uint8_t mode = attr_[kAttrModeControl];
    const std::uint8_t select = attr_[kAttrColorSelect];
    const std::uint8_t enable = attr_[kAttrPlaneEnable] & 0x0F;
    for (int i = 0; i < 256; ++i) {
        std::uint8_t p = attr_[i & enable & 0x0F] & 0x3F;
        if (mode & kAttrP54Select)
            p = static_cast<std::uint8_t>((p & 0x0F) | ((select & 0x03) << 4));
        p = static_cast<std::uint8_t>(p | ((select & 0x0C) << 4));
        lut16_[i] = dac32_[p];
    }
    for (int i = 0; i < 256; ++i)
        pairLut16_[i] = lut16_[i & 0x0F] | (std::uint64_t{lut16_[i >> 4]} << 32);
}

FrameView Vga::scanout() {
    ++scanouts_;
    const std::uint8_t ovf = crtc_[kCrtcOverflow];
    const int lines = (crtc_[kCrtcVertDisplayEnd] | ((ovf & 0x02) << 7) | ((ovf & 0x40) << 3)) + 1;
    const int clocks = crtc_[kCrtcHorizDisplayEnd] + 1;
    const std::uint8_t maxScan = crtc_[kCrtcMaxScanLine];
    int width, height;
    const bool videoOn = (attrIndex_ & kAttrIndexVideoOn) != 0;
    if (lutLayout_ != layout_) {
        paletteLookup();
        lutLayout_ = layout_;
    }
    Picture *pic = &pictures_[current_];
    if (textMode()) {
        width = clocks * ((seq_[kSeqClocking] & kSeqClock8Dot) ? 8 : 9);
        height = lines;
        width = std::clamp(width, 1, kMaxScanWidth);
        height = std::clamp(height, 1, kMaxScanHeight);
        renderText(pic->pixels.data(), width, height);
        pic->valid = false;  // glyphs may sit anywhere in memory
        allRowsChanged_ = true;
    } else {
        const bool pixel256 = (attr_[kAttrModeControl] & kAttr256Colour) != 0;
        const int repeat = ((maxScan & 0x1F) + 1) * ((maxScan & kCrtcDoubleScan) ? 2 : 1);
        width = std::clamp(clocks * (pixel256 ? 4 : 8), 1, kMaxScanWidth);
        height = std::clamp(lines / repeat, 1, kMaxScanHeight);
        // A picture of this page under these registers converts only rows
        // whose memory changed since; otherwise the older picture is replaced
        // (the one not shown last, unless that one is out of date anyway).
        int use = -1;
        for (int i = 0; i < 2; ++i) {
            const Picture &p = pictures_[i];
            if (p.valid && p.layout == layout_ && p.start == latchedStart_ && p.width == width &&
                p.height == height)
                use = i;
        }
        const bool full = use < 0;
        if (full) {
            const Picture &last = pictures_[current_];
            use = last.valid && last.layout == layout_ ? 1 - current_ : current_;
        }
        if (use != current_) allRowsChanged_ = true;
        current_ = use;
        pic = &pictures_[use];
        if (renderGraphics(*pic, width, height, pixel256, full)) allRowsChanged_ = true;
        pic->valid = true;
        pic->start = latchedStart_;
        pic->layout = layout_;
        pic->width = width;
        pic->height = height;
        pic->stamp = writeStamp_;
        if (++writeStamp_ == 0) {
            // After 2^32 scanouts the stamps start again, every picture anew.
            blockStamp_.fill(0);
            writeStamp_ = 1;
            for (Picture &p : pictures_) p.valid = false;
        }
    }
    if (!videoOn) {
        // The palette belongs to the CPU: nothing but the border colour shows.
        const std::uint8_t *e = dac_[attr_[kAttrOverscan] & pelMask_];
        const std::uint32_t border =
            (std::uint32_t{dacTo8(e[0])} << 16) | (std::uint32_t{dacTo8(e[1])} << 8) | dacTo8(e[2]);
        std::fill_n(pic->pixels.begin(), static_cast<std::size_t>(width) * height, border);
        pic->valid = false;
        allRowsChanged_ = true;
    }
    return FrameView{width, height,
                     std::span<const std::uint32_t>(pic->pixels.data(),
                                                    static_cast<std::size_t>(width) * height)};
}

// Converts the rows of the picture (all, or those whose memory changed);
// true when every row was converted.
bool Vga::renderGraphics(Picture &pic, int width, int height, bool pixel256, bool full) {
    const std::uint32_t unit = (crtc_[kCrtcUnderline] & kCrtcDoubleword)   ? 4
                               : (crtc_[kCrtcModeControl] & kCrtcByteMode) ? 1
                                                                           : 2;
    const std::uint32_t stride = crtc_[kCrtcOffset] * 2u;
    const int clocks = width / (pixel256 ? 4 : 8);
    // Whether any address of the row starting at character clock `counter` changed.
    auto rowDirty = [&](std::uint32_t counter) {
        const std::uint32_t first = (counter * unit) & 0xFFFF;
        const std::uint32_t last = first + (static_cast<std::uint32_t>(clocks) - 1) * unit;
        auto any = [&](std::uint32_t from, std::uint32_t to) {
            for (std::uint32_t b = from >> kDirtyShift; b <= to >> kDirtyShift; ++b)
                if (blockStamp_[b] > pic.stamp) return true;
            return false;
        };
        if (clocks <= 0) return false;
        if (last < kVgaWindowBytes) return any(first, last);
        return any(first, 0xFFFF) || any(0, last & 0xFFFF);
    };
    const std::uint32_t *dac = dac32_.data();
    const std::uint64_t *pairs = pairLut16_.data();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t counter = latchedStart_ + y * stride;
        if (!full && !rowDirty(counter)) continue;
        rowChanged_[static_cast<std::size_t>(y)] = 1;
        std::uint32_t *out = pic.pixels.data() + static_cast<std::size_t>(y) * width;
        // Byte-mode rows that do not wrap are consecutive cells.
        const std::uint32_t *cells = unit == 1 && (counter & 0xFFFF) + clocks <= kVgaWindowBytes
                                         ? mem_.data() + (counter & 0xFFFF)
                                         : nullptr;
        if (pixel256 && cells) {
            for (int c = 0; c < clocks; ++c) {
                const std::uint32_t w = cells[c];
                out[0] = dac[w & 0xFF];
                out[1] = dac[(w >> 8) & 0xFF];
                out[2] = dac[(w >> 16) & 0xFF];
                out[3] = dac[w >> 24];
                out += 4;
            }
            continue;
        }
        if (pixel256) {
            for (int c = 0; c < clocks; ++c) {
                const std::uint32_t w = mem_[((counter + c) * unit) & 0xFFFF];
                out[0] = dac[w & 0xFF];
                out[1] = dac[(w >> 8) & 0xFF];
                out[2] = dac[(w >> 16) & 0xFF];
                out[3] = dac[w >> 24];
                out += 4;
            }
            continue;
        }
        for (int c = 0; c < clocks; ++c) {
            const std::uint32_t w = cells ? cells[c] : mem_[((counter + c) * unit) & 0xFFFF];
            const std::uint64_t pp = kPairSpread.v[0][w & 0xFF] |
                                     kPairSpread.v[1][(w >> 8) & 0xFF] |
                                     kPairSpread.v[2][(w >> 16) & 0xFF] | kPairSpread.v[3][w >> 24];
            std::memcpy(out, &pairs[pp & 0xFF], 8);
            std::memcpy(out + 2, &pairs[(pp >> 16) & 0xFF], 8);
            std::memcpy(out + 4, &pairs[(pp >> 32) & 0xFF], 8);
            std::memcpy(out + 6, &pairs[(pp >> 48) & 0xFF], 8);
            out += 8;
        }
    }
    return full;
}

void Vga::renderText(std::uint32_t *out, int width, int height) {
    const std::array<std::uint32_t, 256> &lut16 = lut16_;
    const int cellHeight = (crtc_[kCrtcMaxScanLine] & 0x1F) + 1;
    const int dots = (seq_[kSeqClocking] & kSeqClock8Dot) ? 8 : 9;
    const int cols = width / dots;
    const std::uint32_t stride = crtc_[kCrtcOffset] * 2u;
    const std::uint8_t mode = attr_[kAttrModeControl];
    // Glyphs are in plane 2, 32 bytes a character; sequencer 3 picks the map
    // for attributes with bit 3 set (map A) and clear (map B).
    static const std::uint32_t kMapOffset[8] = {0x0000, 0x4000, 0x8000, 0xC000,
                                                0x2000, 0x6000, 0xA000, 0xE000};
    const std::uint8_t mapSelect = seq_[kSeqCharMap];
    const std::uint32_t mapA = kMapOffset[((mapSelect >> 2) & 3) | ((mapSelect >> 3) & 4)];
    const std::uint32_t mapB = kMapOffset[(mapSelect & 3) | ((mapSelect >> 2) & 4)];
    const std::uint32_t cursor = (crtc_[kCrtcCursorHigh] << 8) | crtc_[kCrtcCursorLow];
    const bool cursorOn = (crtc_[kCrtcCursorStart] & 0x20) == 0;
    const int cursorFirst = crtc_[kCrtcCursorStart] & 0x1F,
              cursorLast = crtc_[kCrtcCursorEnd] & 0x1F;
    for (int y = 0; y < height; ++y) {
        const int row = y / cellHeight, line = y % cellHeight;
        const std::uint32_t counter = latchedStart_ + row * stride;
        for (int c = 0; c < cols; ++c) {
            const std::uint32_t w = mem_[((counter + c) * 2) & 0xFFFF];
            const std::uint8_t ch = w & 0xFF, at = (w >> 8) & 0xFF;
            const std::uint32_t glyph =
                ((at & 0x08) ? mapA : mapB) + ch * 32u + static_cast<std::uint32_t>(line);
            std::uint8_t bits = static_cast<std::uint8_t>(mem_[glyph & 0xFFFF] >> 16);
            if (cursorOn && counter + c == cursor && line >= cursorFirst && line <= cursorLast)
                bits = 0xFF;
            const std::uint32_t fg = lut16[at & 0x0F];
            const std::uint32_t bg = lut16[(mode & kAttrBlink) ? (at >> 4) & 0x07 : at >> 4];
            for (int i = 0; i < 8; ++i) out[i] = (bits & (0x80 >> i)) ? fg : bg;
            if (dots == 9) {
                const bool extend =
                    (mode & kAttrLineGraphics) && ch >= 0xC0 && ch <= 0xDF && (bits & 1);
                out[8] = extend ? fg : bg;
            }
            out += dots;
        }
    }
}

}  // namespace vpc
