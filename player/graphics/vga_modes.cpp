// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA hardware layer: mode sets, pages, the colour table, the retrace, the
// pointer, characters and rectangles.
#include "player/graphics/vga_modes.h"

#include <cstring>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/planar.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_ports.h"
#include "player/graphics/video_bios.h"

const std::uint8_t AttrPalTable[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                       0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00};

namespace {

constexpr std::uint16_t kStatus1 = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;
constexpr int kMaxScan = 0x09, kVertDisplayEnd = 0x12, kUnderline = 0x14, kModeControl = 0x17;
constexpr int kScreenW256 = 320;
constexpr std::uint16_t kFontVector = 0x43 * 4;  // 0000:010C
constexpr std::uint16_t kBdaCharHeight = 0x85;   // 0040:0085

std::uint8_t CrtcIn(int idx) {
    vpc::outp(kCrtc, static_cast<std::uint8_t>(idx));
    return vpc::inp(kCrtc + 1);
}
std::uint8_t Rd(unsigned a) {
    return vpc::vga().readMem(a & 0xFFFF);
}
void Wr(unsigned a, std::uint8_t v) {
    vpc::vga().writeMem(a & 0xFFFF, v);
}

// Step 1 of every mode set: set BIOS mode m, or only show page 0 when it is already set.
// Returns true when a mode was set.
bool EnterBiosMode(std::uint8_t m, int clr) {
    if ((Int10GetMode() & 0x7F) == m) {
        Int10ShowPage0();
        return false;
    }
    Int10SetMode((clr & 0xFF) ? m : static_cast<std::uint8_t>(m | 0x80));
    return true;
}

void Unchain(int clr, unsigned clearFrom, unsigned clearBytes) {
    SeqOut(kMemoryMode, 0x06);
    SeqOut(kMapMask, 0x0F);
    if (clr & 0xFF) vpc::vga().fillMem(clearFrom, clearBytes, 0);
    CrtcOut(kUnderline, 0x00);
    CrtcOut(kModeControl, 0xE3);
}

// Write mode 1 latch copy of count bytes, with dst/src steps per row of `run` bytes.
void LatchCopy(unsigned src, unsigned srcStep, unsigned dst, unsigned dstStep, int rows, int run) {
    std::uint8_t mode = GfxIn(kGfxModeReg);
    GfxOut(kGfxModeReg, (mode & 0xF0) | 0x01);
    SeqOut(kMapMask, 0x0F);
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < run; ++j) {
            Rd(src + static_cast<unsigned>(j));
            Wr(dst + static_cast<unsigned>(j), 0);
        }
        src += srcStep;
        dst += dstStep;
    }
    GfxOut(kGfxModeReg, mode);
}

int Rows200(int y) {
    return y <= 184 ? kPtrRows : 200 - y;
}
int Rows400(int y) {
    return y <= 192 ? kPtrRows : 400 - 2 * y;
}
unsigned Page(int buf, unsigned size) {
    return static_cast<unsigned>(buf) * size;
}

}  // namespace

int CheckVGA() {
    std::uint16_t r = Int10DisplayCombination();
    std::uint8_t al = static_cast<std::uint8_t>(r >> 8), bl = static_cast<std::uint8_t>(r);
    return al == 0x1A && (bl == 7 || bl == 8) ? 0 : -1;
}

void SetVGA13(int clr) {
    bool set = EnterBiosMode(0x13, clr);
    Unchain(clr, 0, 0x10000);
    // Coming back from the 400-line layout no BIOS mode is set, so the line
    // doubling of mode 0x13 is put back here.
    if (!set) CrtcOut(kMaxScan, (CrtcIn(kMaxScan) & 0xE0) | 0x01);
    GetChSet();
}

void SetVGA13I(int clr) {
    EnterBiosMode(0x13, clr);
    Unchain(clr, 0x4000, 0x4000);
    CrtcOut(kMaxScan, 0x40);
    GetChSet();
}

void SetVGA0E(int clr) {
    EnterBiosMode(0x0E, clr);
    Int10SetAttrRegs(AttrPalTable);
    GetChSet();
}

void SetVGA11(int clr) {
    EnterBiosMode(0x11, clr);
    CrtcOut(kVertDisplayEnd, 0x8F);
    Int10SetAttrRegs(AttrPalTable);
    GetChSet();
}

void SetVGA0D(int clr) {
    EnterBiosMode(0x0D, clr);
    Int10SetAttrRegs(AttrPalTable);
    if (clr & 0xFF) {
        SeqOut(kMapMask, 0x0F);
        vpc::vga().fillMem(0, 0x10000, 0);
    }
    GetChSet();
}

void VGABlit13(unsigned from, unsigned to, unsigned count) {
    LatchCopy(from, 0, to, 0, 1, static_cast<int>(count));
}

void VGADisp13(unsigned start) {
    // Both halves are written before anything else can run on the virtual PC.
    CrtcOut(0x0C, (start >> 8) & 0xFF);
    CrtcOut(0x0D, start & 0xFF);
}

void VGASPal13(const std::uint8_t *pal, int count) {
    if (pal && count > 0) Int10SetDacBlock(0, count > 256 ? 256 : count, pal);
}

void VGAWaitSync() {
    while (!(vpc::inp(kStatus1) & kRetraceBit)) vpc::pc().idle();
}

void VGAWaitNotSync() {
    while (vpc::inp(kStatus1) & kRetraceBit) vpc::pc().idle();
}

void VGAUSav13(unsigned src, unsigned dst, int rows) {
    LatchCopy(src, kRowBytes, dst, kPtrSaveBytes, rows, kPtrSaveBytes);
}

void VGAURest13(unsigned dst, unsigned src, int rows) {
    LatchCopy(src, kPtrSaveBytes, dst, kRowBytes, rows, kPtrSaveBytes);
}

void VGACrsr13(unsigned rowaddr, int x, int rows, const std::uint8_t *image) {
    if (!image) return;
    for (int r = 0; r < rows && r < kPtrRows; ++r) {
        for (int i = 0; i < 16; ++i) {
            std::uint8_t v = image[16 * r + i];
            if (!v || x + i >= kScreenW256) continue;
            SeqOut(kMapMask, 1 << ((x + i) & 3));
            Wr(rowaddr + static_cast<unsigned>(kRowBytes * r + (x + i) / 4),
               static_cast<std::uint8_t>(v - 1));
        }
    }
    SeqOut(kMapMask, 0x0F);
}

void VGACrsr0E(unsigned rowaddr, int x, int rows, const std::uint8_t *shapes) {
    const std::uint8_t *copy = shapes + kCrsrECopy * (x & 3);
    std::uint8_t mode = GfxIn(kGfxModeReg);
    GfxOut(kGfxModeReg, mode & 0xF0);
    for (int r = 0; r < rows && r < kPtrRows; ++r) {
        for (int j = 0; j < 3; ++j) {
            if (x / 4 + j >= kRowBytes) continue;
            unsigned a = rowaddr + static_cast<unsigned>(kRowBytes * r + x / 4 + j);
            GfxOut(kBitMask, copy[192 + 3 * r + j]);
            SeqOut(kMapMask, 0x0F);
            Rd(a);
            for (int p = 0; p < 4; ++p) {
                SeqOut(kMapMask, 1 << p);
                Wr(a, copy[48 * p + 3 * r + j]);
            }
        }
    }
    GfxOut(kBitMask, 0xFF);
    SeqOut(kMapMask, 0x0F);
    GfxOut(kGfxModeReg, mode);
}

void VGAPChar13(unsigned rowaddr, int x, int col, int ch) {
    if (!TheGraphics().ChSetPos) return;
    const std::uint8_t *glyph = TheGraphics().ChSetPos + (ch & 0xFF) * TheGraphics().ChHeight;
    for (int r = 0; r < TheGraphics().ChHeight; ++r) {
        std::uint8_t bits = glyph[r];
        for (int i = 0; i < 8; ++i) {
            if (!(bits & (0x80 >> i))) continue;
            SeqOut(kMapMask, 1 << ((x + i) & 3));
            Wr(rowaddr + static_cast<unsigned>(kRowBytes * r + (x + i) / 4),
               static_cast<std::uint8_t>(col));
        }
    }
    SeqOut(kMapMask, 0x0F);
}

void VGAPChar11(unsigned rowaddr, int x, int col, int ch) {
    if (!TheGraphics().ChSetPos) return;
    const std::uint8_t *glyph = TheGraphics().ChSetPos + (ch & 0xFF) * TheGraphics().ChHeight;
    std::uint8_t mode = GfxIn(kGfxModeReg);
    GfxOut(kGfxModeReg, (mode & 0xF0) | 0x02);
    SeqOut(kMapMask, 0x0F);
    for (int r = 0; r < TheGraphics().ChHeight; ++r) {
        unsigned a = rowaddr + static_cast<unsigned>(kRowBytes * r + x / 8);
        GfxOut(kBitMask, glyph[r]);
        Rd(a);
        Wr(a, static_cast<std::uint8_t>(col));
    }
    GfxOut(kBitMask, 0xFF);
    GfxOut(kGfxModeReg, mode);
}

void VGARect13(int x, unsigned rowaddr, int w, int h, int col) {
    for (int p = 0; p < 4; ++p) {
        SeqOut(kMapMask, 1 << p);
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i)
                if (((x + i) & 3) == p)
                    Wr(rowaddr + static_cast<unsigned>(kRowBytes * r + (x + i) / 4),
                       static_cast<std::uint8_t>(col));
    }
    SeqOut(kMapMask, 0x0F);
}

void EnabStickyPal() {
    Int10DefaultPaletteLoading(false);
    Int10SetAttrRegs(AttrPalTable);
}

void DisabStickyPal() {
    Int10DefaultPaletteLoading(true);
}

void VGATextMode() {
    Int10SetMode(0x03);
}

void VGASetOverscan(int colour) {
    Int10SetOverscan(static_cast<std::uint8_t>(colour));
}

void VGAZapPal() {
    for (int i = 0; i < 256; ++i) Int10SetDac(i, 0, 0, 0);
}

void GetChSet() {
    const std::uint8_t *h = vpc::realPtr(0x0040, kBdaCharHeight);
    TheGraphics().ChHeight = static_cast<std::int16_t>(h[0] | h[1] << 8);
    const std::uint8_t *v = vpc::realPtr(0x0000, kFontVector);
    std::uint16_t off = static_cast<std::uint16_t>(v[0] | v[1] << 8);
    std::uint16_t seg = static_cast<std::uint16_t>(v[2] | v[3] << 8);
    TheGraphics().ChSetPos = (seg || off) ? vpc::realPtr(seg, off) : nullptr;
    // A glyph table that would run past the first megabyte is not used.
    if (TheGraphics().ChSetPos &&
        static_cast<std::uint32_t>(seg) * 16 + off +
                256u * static_cast<std::uint32_t>(TheGraphics().ChHeight) >
            0x100000)
        TheGraphics().ChSetPos = nullptr;
}

int FindRMDriver() {
    return Int2FReelMagic(0x9800, 0x0000);
}
int FindPalFix() {
    return Int2FReelMagic(0x9800, 0x001E);
}
void UpdateRM() {
    Int2FReelMagic(0x9804, 0x0000);
}

// --- Slot routines ---

int initv13(int clr) {
    SetVGA13(clr);
    return 0;
}
int initv13i(int clr) {
    SetVGA13I(clr);
    return 0;
}
int initve(int clr) {
    SetVGA0E(clr);
    return 0;
}
int initv11(int clr) {
    SetVGA11(clr);
    return 0;
}
int initv0d(int clr) {
    SetVGA0D(clr);
    return 0;
}
int copyv13() {
    return 0;
}
int copyv13i() {
    return 0;
}

int blitv13(int from, int to) {
    VGABlit13(Page(from, kPage320x200), Page(to, kPage320x200), kPage320x200);
    return 0;
}
int blitv13i(int from, int to) {
    VGABlit13(Page(from, kPage320x400), Page(to, kPage320x400), kPage320x400);
    return 0;
}
int blitve(int from, int to) {
    VGABlit13(Page(from, kPage640x200), Page(to, kPage640x200), kPage640x200);
    return 0;
}
int blitv11(int from, int to) {
    VGABlit13(Page(from, kPage640x400), Page(to, kPage640x400), kPage640x400);
    return 0;
}
int blitv0d(int from, int to) {
    VGABlit13(Page(from, kPage320x200x16), Page(to, kPage320x200x16), kPage320x200x16);
    return 0;
}

int dispv13(int buf) {
    VGADisp13(Page(buf, kPage320x200));
    return 0;
}
int dispv13i(int buf) {
    VGADisp13(Page(buf, kPage320x400));
    return 0;
}
int dispve(int buf) {
    VGADisp13(Page(buf, kPage640x200));
    return 0;
}
int dispv11(int buf) {
    VGADisp13(Page(buf, kPage640x400));
    return 0;
}
int dispv0d(int buf) {
    VGADisp13(Page(buf, kPage320x200x16));
    return 0;
}

int ldpalv13(ViewPtr view, PalPtr pal) {
    VGASPal13(pal, view->PalSize);
    return 0;
}

int waitsync(int flag) {
    if (flag)
        VGAWaitSync();
    else
        VGAWaitNotSync();
    return 0;
}

int usavev13(int x, int y, int buf) {
    VGAUSav13(Page(buf, kPage320x200) + 80u * y + x / 4, kPtrSaveArea, Rows200(y));
    return 0;
}
int urestv13(int x, int y, int buf) {
    VGAURest13(Page(buf, kPage320x200) + 80u * y + x / 4, kPtrSaveArea, Rows200(y));
    return 0;
}
int usavev13i(int x, int y, int buf) {
    VGAUSav13(Page(buf, kPage320x400) + 160u * y + x / 4, kPtrSaveArea, Rows400(y));
    return 0;
}
int urestv13i(int x, int y, int buf) {
    VGAURest13(Page(buf, kPage320x400) + 160u * y + x / 4, kPtrSaveArea, Rows400(y));
    return 0;
}
int usaveve(int x, int y, int buf) {
    VGAUSav13(Page(buf, kPage640x200) + 80u * y + x / 4, kPtrSaveArea, Rows200(y));
    return 0;
}
int urestve(int x, int y, int buf) {
    VGAURest13(Page(buf, kPage640x200) + 80u * y + x / 4, kPtrSaveArea, Rows200(y));
    return 0;
}
int usavev11(int x, int y, int buf) {
    VGAUSav13(Page(buf, kPage640x400) + 160u * y + x / 4, kPtrSaveArea, Rows400(y));
    return 0;
}
int urestv11(int x, int y, int buf) {
    VGAURest13(Page(buf, kPage640x400) + 160u * y + x / 4, kPtrSaveArea, Rows400(y));
    return 0;
}

int crsrv13(int x, int y, int buf) {
    VGACrsr13(Page(buf, kPage320x200) + 80u * y, x, Rows200(y), TheGraphics().Crsr13);
    return 0;
}
int crsrv13i(int x, int y, int buf) {
    VGACrsr13(Page(buf, kPage320x400) + 160u * y, x, Rows400(y), TheGraphics().Crsr13);
    return 0;
}
int crsrve(int x, int y, int buf) {
    VGACrsr0E(Page(buf, kPage640x200) + 80u * y, x, Rows200(y), TheGraphics().CrsrE);
    return 0;
}
int crsrv11(int x, int y, int buf) {
    VGACrsr0E(Page(buf, kPage640x400) + 160u * y, x, Rows400(y), TheGraphics().CrsrE);
    return 0;
}

int scrsrv13(PointerImage image) {
    TheGraphics().Crsr13 = image;
    return 0;
}

int scrsrve(PointerImage image) {
    std::uint8_t img[256];
    std::memcpy(img, image ? image : DefltPtr, sizeof img);
    std::memset(TheGraphics().CrsrE, 0, sizeof TheGraphics().CrsrE);
    for (int r = 0; r < kPtrRows; ++r) {
        unsigned mask = 0;
        for (int i = 0; i < 16; ++i) {
            std::uint8_t &v = img[16 * r + i];
            if (v) {
                mask |= 0x8000u >> i;
                --v;
            }
        }
        TheGraphics().CrsrE[192 + 3 * r] = static_cast<std::uint8_t>(mask >> 8);
        TheGraphics().CrsrE[193 + 3 * r] = static_cast<std::uint8_t>(mask);
        TheGraphics().CrsrE[194 + 3 * r] = 0;
    }
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < kPtrRows; ++r) {
            unsigned w = 0;
            for (int i = 0; i < 16; ++i)
                if (img[16 * r + i] & (1 << p)) w |= 0x8000u >> i;
            TheGraphics().CrsrE[48 * p + 3 * r] = static_cast<std::uint8_t>(w >> 8);
            TheGraphics().CrsrE[48 * p + 3 * r + 1] = static_cast<std::uint8_t>(w);
            TheGraphics().CrsrE[48 * p + 3 * r + 2] = 0;
        }
    for (int k = 0; k < 3; ++k)
        ShiftCrsr(TheGraphics().CrsrE + kCrsrECopy * k, TheGraphics().CrsrE + kCrsrECopy * (k + 1),
                  3, 80);
    return 0;
}

int charv13(int posX, int posY, int col, int buf, int ch) {
    VGAPChar13(Page(buf, kPage320x200) + 80u * posY, posX, col, ch);
    return 0;
}
int charv13i(int posX, int posY, int col, int buf, int ch) {
    VGAPChar13(Page(buf, kPage320x400) + 80u * posY, posX, col, ch);
    return 0;
}
int charve(int posX, int posY, int col, int buf, int ch) {
    VGAPChar11(Page(buf, kPage640x200) + 80u * posY, posX, col, ch);
    return 0;
}
int charv11(int posX, int posY, int col, int buf, int ch) {
    VGAPChar11(Page(buf, kPage640x400) + 80u * posY, posX, col, ch);
    return 0;
}

int frectv13(int rX, int rY, int rW, int rH, int rCol, int buf) {
    VGARect13(rX, Page(buf, kPage320x200) + 80u * rY, rW, rH, rCol);
    return 0;
}
int frectv13i(int rX, int rY, int rW, int rH, int rCol, int buf) {
    VGARect13(rX, Page(buf, kPage320x400) + 160u * rY, rW, 2 * rH, rCol);
    return 0;
}
