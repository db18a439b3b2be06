// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing picture bodies and applying method-5 deltas in each layout.
#include <array>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/planar.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/vga_ports.h"
#include "player/services/services.h"

namespace {

// Streams the interleaved plane rows of a picture body into VGA memory, and patches a page in
// place from column-wise delta op lists. A picture goes row by row through RowReader, becomes 320
// chunky pixels or stays as plane rows, and ends in a writer that spreads it over the four video
// planes. Deltas go from a per-plane offset table through RunColumn, which hands each changed byte
// to a put function for the layout. The writers share the VGA registers, so what one leaves set
// matters to the next.
constexpr int kLineBytes = 640;
// 128 bytes make a row of 1024 pixels and 120 bytes one of 960; ReadPicture rejects longer rows
// before it decodes anything.
constexpr int kPlaneBuf256 = 128;
constexpr int kPlaneBuf16 = 120;
constexpr int kChunkyPixels = 320;
constexpr int kCols320 = 40, kCols640 = 80;

// Byte distance of a skip of k rows.
struct SkipTable {
    // Indexed by the op byte itself, which RunColumn has by then limited to 1 to 127.
    std::array<std::uint16_t, 128> v{};
    constexpr SkipTable() {
        for (int k = 0; k < 128; ++k)
            v[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(k * kRowBytes);
    }
};
constexpr SkipTable kSkip;

enum class Layout { Chunky, Ham, Planar };

// Decodes one plane row into dst through the body cursor; false when the row
// would pass the buffer.
struct RowReader {
    ViewPtr v;
    int used = 0;
    int rowBytes;
    void plane(std::uint8_t *dst) {
        std::uint8_t *src = VData(used, rowBytes);
        used = DecomPlane(src, static_cast<int>(TheGraphics().bufend - src), rowBytes, dst,
                          v->CompMode);
    }
};

int ReadPicture(ViewPtr v, int buf, unsigned pageSize, Layout layout, int tcol) {
    if (layout != Layout::Chunky && tcol >= 0) return 0;  // no overlay of HAM or 16-colour pictures
    if (v->OrigX <= 0) return -1;
    int rowBytes = v->OrigX / 8;
    int planes = v->NumPlanes;
    int bufLimit = layout == Layout::Planar ? kPlaneBuf16 : kPlaneBuf256;
    // These checks protect the fixed stack buffers: rows has room for eight planes and the mask,
    // and the planar writer takes four planes.
    if (rowBytes > bufLimit || planes < 0 || planes > 8) return -1;
    if (layout == Layout::Planar && planes > 4) return -1;
    int skip = v->YOffset / v->OrigX;
    int width = (v->OrigX - v->XOffset) / 4;
    if (width > kRowBytes) width = kRowBytes;
    if (width < 0) width = 0;
    int xbyte = v->XOffset;
    // ChunkyRow reads 40 bytes from xbyte, so only 0 to 88 stays inside a 128-byte row; other
    // values fall back to the left edge.
    if (xbyte < 0 || xbyte + kCols320 > kPlaneBuf256) xbyte = 0;
    unsigned addr =
        static_cast<unsigned>(buf) * pageSize + kRowBytes * static_cast<unsigned>(v->YScrOfs);
    if (layout == Layout::Planar) addr += static_cast<unsigned>(v->XScrOfs / 4);

    std::uint8_t *rgb = nullptr;
    std::uint8_t hamPal[48] = {};
    // The HAM colours are copied out now because the view's palette is replaced at the end;
    // entries beyond PalSize stay zero.
    if (layout == Layout::Ham) {
        rgb = MakeRGBPal();
        if (!rgb) return -1;
        int n = v->PalSize < 16 ? v->PalSize : 16;
        if (v->Pallette && n > 0) std::memcpy(hamPal, v->Pallette, static_cast<std::size_t>(3 * n));
    }
    if (InitVRead(v) != 0) {
        if (rgb) dfree(rgb);
        return -1;
    }
    RowReader rd{v, 0, rowBytes};
    alignas(8) std::uint8_t line[kLineBytes];
    std::uint8_t rows[9][kPlaneBuf256];  // the plane rows, then the mask row
    std::memset(rows, 0, sizeof rows);
    const std::uint8_t *rowAt[8];
    for (int p = 0; p < 8; ++p) rowAt[p] = rows[p] + xbyte;
    std::uint8_t planes16[8][kPlaneBuf16];
    // VGACopy13 gets four planes even when the picture has fewer; the missing ones are written as
    // zeros.
    if (layout == Layout::Planar) std::memset(planes16, 0, sizeof planes16);

    int drawn = 0;
    for (int row = 0; row < v->OrigY && drawn < v->ScreenY; ++row) {
        if (layout == Layout::Planar) {
            for (int p = 0; p < planes; ++p) rd.plane(planes16[p]);
            // The mask row goes to a buffer of its own: in the buffer after the
            // last plane it would show as a colour bit of pictures under 4 planes.
            if (v->MaskMode == 1) rd.plane(planes16[7]);
        } else {
            // The body is one sequential stream, so the planes and the mask are decoded even for
            // rows above skip; leaving one out would shift all later rows.
            for (int p = 0; p < planes; ++p) rd.plane(rows[p]);
            if (v->MaskMode == 1) rd.plane(rows[8]);
            if (row >= skip) ChunkyRow(rowAt, planes, line, kCols320);
        }
        if (row < skip) continue;
        if (layout == Layout::Planar) {
            VGACopy13(planes16[0], planes16[1], planes16[2], planes16[3], addr, width);
        } else {
            // HAMLine rewrites the line in place, so it has to run after ChunkyRow and before the
            // writer.
            if (layout == Layout::Ham) HAMLine(hamPal, line, kChunkyPixels);
            if (tcol < 0)
                VGALin13(line, addr, width, v->XScrOfs, 1);
            else
                VGAOvl13(line, addr, width, v->XScrOfs, 1, tcol);
        }
        addr += kRowBytes;
        ++drawn;
    }
    EndVRead();
    if (layout == Layout::Ham) {
        // The view takes ownership of rgb and from here on describes 8-plane, 256-colour pixels;
        // AnimPicture takes its plane count from this.
        if (v->Pallette) dfree(v->Pallette);
        v->Pallette = rgb;
        v->NumPlanes = 8;
        v->PalSize = 256;
    }
    return 0;
}

// Runs one column's ops. Each row change goes through `put`; rows at or past
// `rows` (the picture's height in this mode) are walked over but not written,
// so a taller animation never reaches into the next page. Returns the op
// pointer after the column.
template <class Put>
const std::uint8_t *RunColumn(const std::uint8_t *p, const std::uint8_t *end, unsigned addr,
                              int rows, Put put) {
    if (p >= end) return end;
    int ops = *p++;
    int row = 0;
    auto write = [&](std::uint8_t v) {
        if (row < rows) put(addr, v);
        ++row;
        addr += kRowBytes;
    };
    for (int k = 0; k < ops && p < end; ++k) {
        int op = *p++;
        if (op == 0) {
            if (end - p < 2) return end;
            int n = p[0];
            std::uint8_t v = p[1];
            p += 2;
            for (int r = 0; r < n; ++r) write(v);
        } else if (op < 128) {
            addr += kSkip.v[static_cast<std::size_t>(op)];
            row += op;
        } else {
            int n = op - 128;
            if (end - p < n) n = static_cast<int>(end - p);
            for (int r = 0; r < n; ++r) write(*p++);
        }
    }
    return p;
}

int AnimPicture(ViewPtr v, AnimPtr f, int buf, unsigned pageSize, int rows, bool chunky) {
    if (!f || !f->AnimData) return 0;
    std::uint32_t size = f->DltaSize;
    const std::uint8_t *data = f->AnimData;
    const std::uint8_t *end = data + size;
    unsigned page = static_cast<unsigned>(buf) * pageSize;
    int planes = v->NumPlanes < 8 ? v->NumPlanes : 8;
    for (int p = 0; p < planes && 4u * p + 4 <= size; ++p) {
        std::uint32_t ofs;
        std::memcpy(&ofs, data + 4 * p, 4);
        if (ofs == 0 || ofs >= size) continue;
        if (chunky)
            VGAAnm13(data + ofs, end, page, rows, p);
        else
            VGAAnm11(data + ofs, end, page, rows, p);
    }
    return 0;
}

}  // namespace

int readv13(ViewPtr theView, std::uint8_t **, int buf, int tcol) {
    return ReadPicture(theView, buf, kPage320x200, Layout::Chunky, tcol);
}
int readv13i(ViewPtr theView, std::uint8_t **, int buf, int tcol) {
    return ReadPicture(theView, buf, kPage320x400, Layout::Chunky, tcol);
}
int readv13h(ViewPtr theView, std::uint8_t **, int buf, int tcol) {
    return ReadPicture(theView, buf, kPage320x200, Layout::Ham, tcol);
}
int readv13hi(ViewPtr theView, std::uint8_t **, int buf, int tcol) {
    return ReadPicture(theView, buf, kPage320x400, Layout::Ham, tcol);
}
int readve(ViewPtr theView, std::uint8_t **, int buf, int tcol) {
    return ReadPicture(theView, buf, kPage640x200, Layout::Planar, tcol);
}
int readv11(ViewPtr theView, std::uint8_t **, int buf, int tcol) {
    return ReadPicture(theView, buf, kPage640x400, Layout::Planar, tcol);
}

int animv13(ViewPtr theView, AnimPtr theFrame, int buf) {
    return AnimPicture(theView, theFrame, buf, kPage320x200, 200, true);
}
int animv13i(ViewPtr theView, AnimPtr theFrame, int buf) {
    return AnimPicture(theView, theFrame, buf, kPage320x400, 400, true);
}
int animve(ViewPtr theView, AnimPtr theFrame, int buf) {
    return AnimPicture(theView, theFrame, buf, kPage640x200, 200, false);
}
int animv11(ViewPtr theView, AnimPtr theFrame, int buf) {
    return AnimPicture(theView, theFrame, buf, kPage640x400, 400, false);
}

void VGALin13(const std::uint8_t *src, unsigned dst, int count, int, int) {
    // The four planes' bytes of the row go out at once; the map mask ends as
    // plane-by-plane writing leaves it.
    if (count > kRowBytes) count = kRowBytes;
    if (count > 0)
        vpc::vga().writePixelsUnchained(
            dst & 0xFFFF, std::span<const std::uint8_t>(src, 4 * static_cast<std::size_t>(count)));
    SeqOut(kMapMask, 1 << 3);
}

// Pixel 4 * i + k belongs to plane k at dst + i, so source pixel 9 goes to plane 1 at dst + 2.
// Pixels equal to tcol are not written, and the old screen shows through.
void VGAOvl13(const std::uint8_t *src, unsigned dst, int count, int, int, int tcol) {
    auto &vga = vpc::vga();
    std::uint8_t t = static_cast<std::uint8_t>(tcol);
    for (int k = 0; k < 4; ++k) {
        SeqOut(kMapMask, 1 << k);
        for (int i = 0; i < count; ++i)
            if (src[4 * i + k] != t)
                vga.writeMem((dst + static_cast<unsigned>(i)) & 0xFFFF, src[4 * i + k]);
    }
}

void VGACopy13(const std::uint8_t *p0, const std::uint8_t *p1, const std::uint8_t *p2,
               const std::uint8_t *p3, unsigned dst, int count) {
    // All four planes of the row at once; the map mask ends as plane-by-plane
    // writing leaves it.
    const std::uint8_t *const src[4] = {p0, p1, p2, p3};
    if (count > 0) vpc::vga().writePlanes(dst & 0xFFFF, src, static_cast<std::size_t>(count));
    SeqOut(kMapMask, 1 << 3);
}

void VGAAnm13(const std::uint8_t *ops, const std::uint8_t *end, unsigned page, int rows,
              int plane) {
    auto &vga = vpc::vga();
    std::uint8_t mode = GfxIn(kGfxModeReg);
    GfxOut(kGfxModeReg, (mode & 0xF0) | 0x02);
    SeqOut(kMapMask, 0x0F);
    GfxOut(kBitMask, 1 << plane);
    // Write mode 2: bit k of the value goes to bit `plane` of the pixel in video
    // plane k; the latches keep the other bits of the four pixels.
    auto put = [&vga](unsigned a, std::uint8_t v) {
        vga.readWriteMem(a & 0xFFFF, v);
        vga.readWriteMem((a + 1) & 0xFFFF, static_cast<std::uint8_t>(v >> 4));
    };
    const std::uint8_t *p = ops;
    for (int c = 0; c < kCols320 && p < end; ++c) p = RunColumn(p, end, page + 2u * c, rows, put);
    GfxOut(kBitMask, 0xFF);
    GfxOut(kGfxModeReg, mode);
}

void VGAAnm11(const std::uint8_t *ops, const std::uint8_t *end, unsigned page, int rows,
              int plane) {
    auto &vga = vpc::vga();
    SeqOut(kMapMask, 1 << plane);
    auto put = [&vga](unsigned a, std::uint8_t v) { vga.writeMem(a & 0xFFFF, v); };
    const std::uint8_t *p = ops;
    for (int c = 0; c < kCols640 && p < end; ++c)
        p = RunColumn(p, end, page + static_cast<unsigned>(c), rows, put);
    SeqOut(kMapMask, 0x0F);
}
