// SPDX-License-Identifier: GPL-3.0-or-later
// The video BIOS: mode sets, pages, palettes, fonts, display combination.
#include "platform/vga/vga_bios.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_font.h"
#include "platform/vga/vga_mode_tables.h"

namespace vpc {
namespace {

constexpr std::uint32_t kBdaColumns = 0x44A;
constexpr std::uint32_t kBdaPageSize = 0x44C;
constexpr std::uint32_t kBdaPageOffset = 0x44E;
constexpr std::uint32_t kBdaCursorPos = 0x450;
constexpr std::uint32_t kBdaCursorShape = 0x460;
constexpr std::uint32_t kBdaActivePage = 0x462;
constexpr std::uint32_t kBdaCrtcPort = 0x463;
constexpr std::uint32_t kBdaModeControl = 0x465;
constexpr std::uint32_t kBdaRows = 0x484;
constexpr std::uint32_t kBdaModeOptions = 0x487;
constexpr std::uint32_t kBdaVgaFlags = 0x489;
constexpr std::uint8_t kVgaFlagNoDefaultPalette = 0x08;
constexpr std::uint8_t kModeOptionKeptMemory = 0x80;
constexpr std::uint32_t kGlyphStride = 32;

std::uint8_t *bda(Machine &m, std::uint32_t at) {
    return m.memory().linear(at);
}
void put16(Machine &m, std::uint32_t at, std::uint16_t v) {
    bda(m, at)[0] = static_cast<std::uint8_t>(v);
    bda(m, at)[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t get16(Machine &m, std::uint32_t at) {
    return static_cast<std::uint16_t>(bda(m, at)[0] | (bda(m, at)[1] << 8));
}

void out(Machine &m, std::uint16_t port, std::uint8_t v) {
    m.ports().out(port, v);
}
void outIndexed(Machine &m, std::uint16_t port, std::uint8_t idx, std::uint8_t v) {
    out(m, port, idx);
    out(m, static_cast<std::uint16_t>(port + 1), v);
}
void writeAttrReg(Machine &m, std::uint8_t idx, std::uint8_t v) {
    m.ports().in(kPortStatus1);  // flip-flop to index
    out(m, kPortAttr, idx);
    out(m, kPortAttr, v);
    out(m, kPortAttr, kAttrIndexVideoOn);
}

bool defaultPaletteLoading(Machine &m) {
    return (*bda(m, kBdaVgaFlags) & kVgaFlagNoDefaultPalette) == 0;
}

void setFontVector(Machine &m, std::uint16_t offset) {
    std::uint8_t *v = m.memory().linear(kFontVector);
    v[0] = static_cast<std::uint8_t>(offset);
    v[1] = static_cast<std::uint8_t>(offset >> 8);
    v[2] = static_cast<std::uint8_t>(kFontSegment);
    v[3] = static_cast<std::uint8_t>(kFontSegment >> 8);
}

}  // namespace

void biosPowerOn(Vga &vga, Machine &m) {
    // The character ROM: 8 x 8, 8 x 14 and 8 x 16 sets.
    std::memcpy(m.memory().at(kFontSegment, kFont8Offset), textFont(8), 256 * 8);
    std::memcpy(m.memory().at(kFontSegment, kFont14Offset), textFont(14), 256 * 14);
    std::memcpy(m.memory().at(kFontSegment, kFont16Offset), textFont(16), 256 * 16);
    *bda(m, kBdaVgaFlags) = 0x11;  // 400-line text, default palette loading on
    biosSetVideoMode(vga, m, 0x03);
}

void biosSetVideoMode(Vga &vga, Machine &m, std::uint8_t modeByte) {
    const std::uint8_t mode = modeByte & 0x7F;
    const bool keep = (modeByte & kModeKeepMemory) != 0;
    const VgaModeTable *t = findModeTable(mode);
    if (!t) return;  // a mode this card's BIOS does not have: nothing changes

    // Sequencer held in reset while the clocks change.
    outIndexed(m, kPortSeqIndex, kSeqReset, 0x01);
    out(m, kPortMiscWrite, t->misc);
    for (int i = 1; i < 5; ++i)
        outIndexed(m, kPortSeqIndex, static_cast<std::uint8_t>(i), t->seq[i]);
    outIndexed(m, kPortSeqIndex, kSeqReset, 0x03);
    // CRTC: lift the write protection first, then all registers in order.
    outIndexed(m, kPortCrtcIndex, kCrtcVertRetraceEnd, t->crtc[kCrtcVertRetraceEnd] & 0x7F);
    for (int i = 0; i < kCrtcRegisters; ++i)
        outIndexed(m, kPortCrtcIndex, static_cast<std::uint8_t>(i), t->crtc[i]);
    for (int i = 0; i < 9; ++i)
        outIndexed(m, kPortGfxIndex, static_cast<std::uint8_t>(i), t->gfx[i]);
    // Attribute controller: the palette registers only when default palette
    // loading is on; mode control, overscan, plane enable, panning always.
    const bool loadPalette = defaultPaletteLoading(m);
    m.ports().in(kPortStatus1);
    for (int i = loadPalette ? 0 : kAttrModeControl; i < kAttrRegisters; ++i) {
        out(m, kPortAttr, static_cast<std::uint8_t>(i));
        out(m, kPortAttr, t->attr[i]);
    }
    out(m, kPortAttr, kAttrIndexVideoOn);
    if (loadPalette) {
        std::uint8_t dac[256][3];
        defaultDac(mode == 0x13, dac);
        out(m, kPortPelMask, 0xFF);
        out(m, kPortDacWriteIndex, 0);
        for (auto &e : dac)
            for (std::uint8_t c : e) out(m, kPortDacData, c);
    }
    if (!keep) {
        // Text: blank cells of light grey on black in planes 0 and 1 (plane 2
        // holds the font, plane 3 is cleared); graphics: every plane zero.
        if (t->graphics)
            vga.fillPlanes(0xFFFFFFFF, 0, 0);
        else
            vga.fillPlanes(0xFF00FFFF, 0x0720, 0);
    }
    if (!t->graphics) {
        // Text modes take their glyphs from plane 2: 32 bytes a character,
        // the cell's rows first; character map 0 at the start of the plane.
        const std::uint8_t *font = textFont(t->charHeight);
        for (std::uint32_t ch = 0; ch < 256; ++ch)
            for (std::uint32_t r = 0; r < kGlyphStride; ++r)
                vga.setPlaneByte(2, ch * kGlyphStride + r,
                                 r < t->charHeight ? font[ch * t->charHeight + r] : 0);
    }
    *bda(m, kBdaVideoMode) = mode;
    put16(m, kBdaColumns, t->columns);
    put16(m, kBdaPageSize, t->pageSize);
    put16(m, kBdaPageOffset, 0);
    for (int p = 0; p < 8; ++p) put16(m, kBdaCursorPos + 2 * p, 0);
    put16(m, kBdaCursorShape,
          static_cast<std::uint16_t>((t->crtc[kCrtcCursorStart] << 8) | t->crtc[kCrtcCursorEnd]));
    *bda(m, kBdaActivePage) = 0;
    put16(m, kBdaCrtcPort, kPortCrtcIndex);
    *bda(m, kBdaModeControl) = t->graphics ? 0x09 : 0x29;
    *bda(m, kBdaRows) = static_cast<std::uint8_t>(t->rows - 1);
    put16(m, kBdaCharHeight, t->charHeight);
    std::uint8_t &options = *bda(m, kBdaModeOptions);
    options = static_cast<std::uint8_t>(keep ? (options | kModeOptionKeptMemory)
                                             : (options & ~kModeOptionKeptMemory));
    setFontVector(m, t->graphics ? kFont8Offset : kFont16Offset);
    vga.markDirty();
}

VideoModeInfo biosGetVideoMode() {
    Machine &m = pc();
    vga();
    const bool kept = (*bda(m, kBdaModeOptions) & kModeOptionKeptMemory) != 0;
    return VideoModeInfo{static_cast<std::uint8_t>(*bda(m, kBdaVideoMode) | (kept ? 0x80 : 0)),
                         static_cast<std::uint8_t>(get16(m, kBdaColumns)), *bda(m, kBdaActivePage)};
}

void biosSetVideoMode(std::uint8_t mode) {
    biosSetVideoMode(vga(), pc(), mode);
}

void biosSetActivePage(std::uint8_t page) {
    Machine &m = pc();
    Vga &v = vga();
    const std::uint8_t mode = *bda(m, kBdaVideoMode);
    const VgaModeTable *t = findModeTable(mode);
    if (!t) return;
    const std::uint32_t pages = t->graphics ? kVgaWindowBytes / t->pageSize : 8;
    if (page >= pages) return;
    const std::uint32_t offset = page * std::uint32_t{t->pageSize};
    // Text pages count in cells (words); graphics pages in bytes (4 in chain-4).
    const std::uint32_t start = t->graphics ? (mode == 0x13 ? offset / 4 : offset) : offset / 2;
    put16(m, kBdaPageOffset, static_cast<std::uint16_t>(offset));
    *bda(m, kBdaActivePage) = page;
    outIndexed(m, kPortCrtcIndex, kCrtcStartHigh, static_cast<std::uint8_t>(start >> 8));
    outIndexed(m, kPortCrtcIndex, kCrtcStartLow, static_cast<std::uint8_t>(start));
    (void)v;
}

void biosSetCursorPosition(std::uint8_t row, std::uint8_t column) {
    Machine &m = pc();
    vga();
    bda(m, kBdaCursorPos)[0] = column;
    bda(m, kBdaCursorPos)[1] = row;
    const std::uint16_t cell = static_cast<std::uint16_t>(get16(m, kBdaPageOffset) / 2 +
                                                          row * get16(m, kBdaColumns) + column);
    outIndexed(m, kPortCrtcIndex, kCrtcCursorHigh, static_cast<std::uint8_t>(cell >> 8));
    outIndexed(m, kPortCrtcIndex, kCrtcCursorLow, static_cast<std::uint8_t>(cell));
}

void biosSetPaletteRegister(std::uint8_t reg, std::uint8_t value) {
    vga();
    if (reg < kAttrPaletteRegs) writeAttrReg(pc(), reg, value);
}

void biosSetOverscan(std::uint8_t colour) {
    vga();
    writeAttrReg(pc(), kAttrOverscan, colour);
}

void biosSetAllPaletteRegisters(std::span<const std::uint8_t, 17> regs) {
    vga();
    Machine &m = pc();
    m.ports().in(kPortStatus1);
    for (int i = 0; i < 16; ++i) {
        out(m, kPortAttr, static_cast<std::uint8_t>(i));
        out(m, kPortAttr, regs[i]);
    }
    out(m, kPortAttr, kAttrOverscan);
    out(m, kPortAttr, regs[16]);
    out(m, kPortAttr, kAttrIndexVideoOn);
}

void biosSetDacRegister(std::uint16_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    vga();
    Machine &m = pc();
    out(m, kPortDacWriteIndex, static_cast<std::uint8_t>(index));
    out(m, kPortDacData, r);
    out(m, kPortDacData, g);
    out(m, kPortDacData, b);
}

void biosSetDacBlock(std::uint16_t first, std::uint16_t count, std::span<const std::uint8_t> rgb) {
    vga();
    Machine &m = pc();
    const std::size_t entries =
        std::min<std::size_t>({count, rgb.size() / 3, std::size_t{256} - (first & 0xFF)});
    out(m, kPortDacWriteIndex, static_cast<std::uint8_t>(first));
    for (std::size_t i = 0; i < entries * 3; ++i) out(m, kPortDacData, rgb[i]);
}

void biosDefaultPaletteLoading(bool enabled) {
    vga();
    std::uint8_t &flags = *bda(pc(), kBdaVgaFlags);
    flags = static_cast<std::uint8_t>(enabled ? (flags & ~kVgaFlagNoDefaultPalette)
                                              : (flags | kVgaFlagNoDefaultPalette));
}

DisplayCombination biosDisplayCombination() {
    return DisplayCombination{0x1A, pc().profile().displayCombination, 0x00};
}

void int10(VideoRegs &r) {
    Machine &m = pc();
    const std::uint8_t ah = r.ax >> 8, al = r.ax & 0xFF, bl = r.bx & 0xFF, bh = r.bx >> 8;
    // A far pointer's bytes, cut at the end of the first megabyte.
    auto farSpan = [&](std::uint16_t seg, std::uint16_t off, std::size_t n) {
        const std::uint32_t linear = (std::uint32_t{seg} << 4) + off;
        n = std::min<std::size_t>(n, linear < kMegabyte ? kMegabyte - linear : 0);
        return std::span<const std::uint8_t>(m.memory().linear(linear), n);
    };
    switch (ah) {
        case 0x00:
            biosSetVideoMode(al);
            break;
        case 0x02:
            biosSetCursorPosition(r.dx >> 8, r.dx & 0xFF);
            break;
        case 0x03: {
            Vga &v = vga();
            r.dx = static_cast<std::uint16_t>((v.cursorRow() << 8) | v.cursorColumn());
            r.cx = get16(m, kBdaCursorShape);
            break;
        }
        case 0x05:
            biosSetActivePage(al);
            break;
        case 0x0E: {
            const char c = static_cast<char>(al);
            vga().teletype(std::string_view(&c, 1));
            break;
        }
        case 0x0F: {
            VideoModeInfo i = biosGetVideoMode();
            r.ax = static_cast<std::uint16_t>((i.columns << 8) | i.mode);
            r.bx = static_cast<std::uint16_t>((i.page << 8) | bl);
            break;
        }
        case 0x10:
            switch (al) {
                case 0x00:
                    biosSetPaletteRegister(bl, bh);
                    break;
                case 0x01:
                    biosSetOverscan(bh);
                    break;
                case 0x02: {
                    auto s = farSpan(r.es, r.dx, 17);
                    if (s.size() == 17) biosSetAllPaletteRegisters(s.first<17>());
                    break;
                }
                case 0x10:
                    biosSetDacRegister(r.bx, static_cast<std::uint8_t>(r.dx >> 8),
                                       static_cast<std::uint8_t>(r.cx >> 8),
                                       static_cast<std::uint8_t>(r.cx));
                    break;
                case 0x12:
                    biosSetDacBlock(r.bx, r.cx, farSpan(r.es, r.dx, std::size_t{r.cx} * 3));
                    break;
                default:
                    break;
            }
            break;
        case 0x12:
            if (bl == 0x31 && al <= 1) {
                biosDefaultPaletteLoading(al == 0);
                r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | 0x12);
            }
            break;
        case 0x1A:
            if (al == 0x00) {
                DisplayCombination d = biosDisplayCombination();
                r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | d.al);
                r.bx = static_cast<std::uint16_t>((d.alternate << 8) | d.active);
            }
            break;
        default:
            break;
    }
}

}  // namespace vpc
