// SPDX-License-Identifier: GPL-3.0-or-later
// Views, animation frame lists, the hardware mode table and the choice of a mode.
#include <cstring>

#include "player/events/events.h"
#include "player/graphics/graphics.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/services/services.h"

// clang-format off
const std::uint8_t DefltPtr[256] = {
    0x01,0x01,0x01,0x01,0x01,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x01,0x0C,0x0C,0x0C,0x0C,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x01,0x03,0x03,0x03,0x03,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x01,0x03,0x03,0x03,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x01,0x03,0x03,0x03,0x03,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x01,0x03,0x03,0x01,0x03,0x03,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x00,0x01,0x01,0x00,0x01,0x03,0x03,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x00,0x00,0x01,0x03,0x03,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x00,0x00,0x00,0x01,0x03,0x03,0x0C,0x01,0x00,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x01,0x03,0x03,0x01,0x00,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
};
// clang-format on

namespace {
constexpr std::int16_t kStoreType = 3;
constexpr int kStartPalBytes = 48;  // 16 black entries

void SetMode(int i, int x, int y, int bits, int flags, int numbuf, std::uint16_t sizbuf,
             const ViewActions &a) {
    ViewMode &m = TheGraphics().HWViews[i];
    m.physX = static_cast<std::int16_t>(x);
    m.physY = static_cast<std::int16_t>(y);
    m.physPixBits = static_cast<std::int16_t>(bits);
    m.flags = static_cast<std::int16_t>(flags);
    m.storeType = kStoreType;
    m.numbuf = static_cast<std::int16_t>(numbuf);
    m.sizbuf = sizbuf;
    m.action = a;
}
}  // namespace

void InitViews() {
    std::memset(TheGraphics().HWViews, 0, sizeof TheGraphics().HWViews);
    const ViewActions v13{initv13, copyv13,  blitv13,  dispv13,  ldpalv13,
                          readv13, animv13,  waitsync, usavev13, urestv13,
                          crsrv13, scrsrv13, charv13,  frectv13, {}};
    const ViewActions v13i{initv13i, copyv13i, blitv13i, dispv13i,  ldpalv13,
                           readv13i, animv13i, waitsync, usavev13i, urestv13i,
                           crsrv13i, scrsrv13, charv13i, frectv13i, {}};
    const ViewActions ve{initve,  copyv13i, blitve, dispve,  ldpalv13, readve,  animve, waitsync,
                         usaveve, urestve,  crsrve, scrsrve, charve,   nullptr, {}};
    const ViewActions v11{initv11, copyv13i, blitv11,  dispv11,  ldpalv13,
                          readv11, animv11,  waitsync, usavev11, urestv11,
                          crsrv11, scrsrve,  charv11,  nullptr,  {}};
    ViewActions v13h = v13;
    v13h.read = readv13h;
    ViewActions v13hi = v13i;
    v13hi.read = readv13hi;
    ViewActions v0d{};
    v0d.init = initv0d;
    v0d.blit = blitv0d;
    v0d.disp = dispv0d;
    v0d.ldpal = ldpalv13;
    v0d.waitsync = waitsync;
    constexpr int f = kModeFlagAlways | kModeFlagMemBuf;
    SetMode(0, 320, 200, 8, f, 4, kPage320x200, v13);
    SetMode(1, 320, 400, 8, f, 2, kPage320x400, v13i);
    SetMode(2, 640, 200, 4, f, 4, kPage640x200, ve);
    SetMode(3, 640, 400, 4, f, 2, kPage640x400, v11);
    SetMode(4, 320, 200, 8, f | kModeFlagHam, 4, kPage320x200, v13h);
    SetMode(5, 320, 400, 8, f | kModeFlagHam, 2, kPage320x400, v13hi);
    SetMode(6, 320, 200, 4, f, 8, kPage320x200x16, v0d);
    TheGraphics().NumHWV = 7;
}

ViewPtr AllocView() {
    auto *v = static_cast<ViewPtr>(dmalloc(sizeof(ViewRec)));
    if (!v) return nullptr;
    std::memset(v, 0, sizeof *v);
    v->PtrX = PointerX();
    v->PtrY = PointerY();
    return v;
}

ViewPtr StartingView() {
    ViewPtr v = AllocView();
    if (!v) return nullptr;
    v->Pallette = static_cast<PalPtr>(dmalloc(kStartPalBytes));
    if (!v->Pallette) {
        dfree(v);
        return nullptr;
    }
    std::memset(v->Pallette, 0, kStartPalBytes);
    v->Type = 1;
    v->AnimType = 0;
    v->ScreenX = 320;
    v->ScreenY = 200;
    v->NumPlanes = 4;
    v->PalSize = 16;
    v->ViewMode = 0;
    return v;
}

void DisposeView(ViewPtr view) {
    if (!view) return;
    for (auto *&p : view->DataPtr)
        if (p) dfree(p);
    for (auto &buf : view->Planes)
        for (auto *&p : buf)
            if (p) dfree(p);
    if (view->Pallette) dfree(view->Pallette);
    if (view->AnFrames) FreeAnimList(view->AnFrames);
    if (view->XMSHandle != 0) XMS_Free(view->XMSHandle);
    dfree(view);
}

AnimPtr AllocAnimFrame() {
    auto *f = static_cast<AnimPtr>(dmalloc(sizeof(AnimFrame)));
    if (!f) return nullptr;
    std::memset(f, 0, sizeof *f);
    return f;
}

void DisposeAnimFrame(AnimPtr frame) {
    dfree(frame);
}

void AddToAnimList(AnimPtr theList, AnimPtr NewFrame) {
    AnimPtr last = theList;
    while (last->NextFr) last = last->NextFr;
    last->NextFr = NewFrame;
    NewFrame->LastFr = last;
    NewFrame->NextFr = nullptr;
}

void FreeAnimList(AnimPtr theList) {
    while (theList) {
        AnimPtr next = theList->NextFr;
        DisposeAnimFrame(theList);
        theList = next;
    }
}

int SelectViewMode(ViewPtr theView, int wid, int hgt, int planes, int hwspec) {
    theView->OrigX = static_cast<std::int16_t>(wid);
    theView->OrigY = static_cast<std::int16_t>(hgt);
    int match = hgt == 256 ? 200 : hgt;  // 256-line pictures show their first 200 rows
    for (int i = 0; i < TheGraphics().NumHWV; ++i) {
        const ViewMode &m = TheGraphics().HWViews[i];
        if (m.physX != wid || m.physY != match || m.physPixBits < planes) continue;
        if (hwspec != 0 && (hwspec & m.flags) == 0) continue;
        theView->ScreenX = m.physX;
        theView->ScreenY = m.physY;
        theView->NumPlanes = static_cast<std::int16_t>(planes);
        theView->PalSize = static_cast<std::int16_t>(1 << planes);
        theView->ViewMode = static_cast<std::int16_t>(i);
        theView->StoreMode = m.storeType;
        theView->CurBuf = 0;
        theView->MemBuf = (m.flags & kModeFlagMemBuf) ? 1 : 0;
        theView->YOffset = theView->XOffset = theView->YScrOfs = theView->XScrOfs = 0;
        theView->RowWid = 40;
        return 0;
    }
    return -1;
}

void GraphicsReset() {
    TheGraphics() = GraphicsState{};
}

ViewPtr CurrentView() {
    return TheGraphics().CurrentView;
}
void SetCurrentView(ViewPtr v) {
    TheGraphics().CurrentView = v;
}
ViewPtr NewView() {
    return TheGraphics().NewView;
}
void SetNewView(ViewPtr v) {
    TheGraphics().NewView = v;
}
const ViewMode &HardwareView(int mode) {
    return TheGraphics().HWViews[mode];
}
bool PaletteFixNeeded() {
    return TheGraphics().RMPalFix != 0;
}
void SetPaletteFix(bool on) {
    TheGraphics().RMPalFix = on ? 1 : 0;
}
