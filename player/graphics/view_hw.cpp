// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatchers: one table look-up per call, with the pointer kept intact
// around every change to the page on screen.
#include <cstring>

#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"

namespace {

const ViewActions &Acts(ViewPtr v) {
    return TheGraphics().HWViews[v->ViewMode & (kMaxHWViews - 1)].action;
}

// The pointer guard pieces, each a no-op when the mode lacks the routine.
void Rest(ViewPtr v) {
    if (Acts(v).urest) Acts(v).urest(v->PtrX, v->PtrY, v->CurBuf);
}
void SaveDraw(ViewPtr v) {
    const ViewActions &a = Acts(v);
    if (a.usave) a.usave(v->PtrX, v->PtrY, v->CurBuf);
    if (a.crsr) a.crsr(v->PtrX, v->PtrY, v->CurBuf);
}
void Sync(ViewPtr v) {
    if (Acts(v).waitsync) Acts(v).waitsync(1);
}
bool Guarded(ViewPtr v, int buf) {
    return buf == v->CurBuf && v->PtrInView;
}

}  // namespace

int ViewHWInit(ViewPtr theView, int clr) {
    const ViewActions &a = Acts(theView);
    if (!a.init) return -1;
    ViewHWSetCrsr(theView, TheGraphics().CurrPtr);
    int r = a.init(clr);
    theView->CurBuf = 0;
    if (theView->PtrInView) {
        Sync(theView);
        SaveDraw(theView);
    }
    return r;
}

int ViewHWBlit(ViewPtr theView, int from, int to) {
    const ViewActions &a = Acts(theView);
    if (!a.blit) return -1;
    bool ptr = theView->PtrInView != 0;
    if (ptr && from == theView->CurBuf) Rest(theView);
    int r = a.blit(from, to);
    if (ptr && to == theView->CurBuf)
        SaveDraw(theView);
    else if (ptr && from == theView->CurBuf && a.crsr)
        a.crsr(theView->PtrX, theView->PtrY, theView->CurBuf);
    return r;
}

int ViewHWDisplay(ViewPtr theView, int show) {
    const ViewActions &a = Acts(theView);
    if (!a.disp) return -1;
    if (a.waitsync) a.waitsync(0);
    int r = a.disp(show);
    if (a.waitsync) a.waitsync(1);
    if (theView->PtrInView) Rest(theView);
    theView->CurBuf = static_cast<std::int16_t>(show);
    if (theView->PtrInView) SaveDraw(theView);
    return r;
}

int ViewHWLoadPal(ViewPtr theView, PalPtr Pal) {
    const ViewActions &a = Acts(theView);
    if (!a.ldpal || !theView->Pallette) return -1;
    return a.ldpal(theView, Pal);
}

int ViewHWRead(ViewPtr theView, int buf) {
    const ViewActions &a = Acts(theView);
    if (!a.read) return -1;
    int r = a.read(theView, theView->DataPtr, buf, -1);
    if (Guarded(theView, buf)) SaveDraw(theView);
    return r;
}

int ViewHWOverlay(ViewPtr theView, ViewPtr theOverlay, int TransCol) {
    const ViewActions &a = Acts(theView);
    if (!a.read) return -1;
    if (theView->PtrInView) Rest(theView);
    int r = a.read(theOverlay, theOverlay->DataPtr, theView->CurBuf, TransCol);
    if (theView->PtrInView) SaveDraw(theView);
    return r;
}

int ViewHWAnim(ViewPtr theView, AnimPtr theFrame, int buf) {
    const ViewActions &a = Acts(theView);
    if (!a.anim) return -1;
    bool g = Guarded(theView, buf);
    if (g) Rest(theView);
    int r = a.anim(theView, theFrame, buf);
    if (g) SaveDraw(theView);
    return r;
}

int ViewHWWaitSync(ViewPtr theView, int flag) {
    const ViewActions &a = Acts(theView);
    return a.waitsync ? a.waitsync(flag) : -1;
}

int ViewHWUSave(ViewPtr theView, int X, int Y) {
    const ViewActions &a = Acts(theView);
    return a.usave ? a.usave(X, Y, theView->CurBuf) : -1;
}

int ViewHWURest(ViewPtr theView, int X, int Y) {
    const ViewActions &a = Acts(theView);
    return a.urest ? a.urest(X, Y, theView->CurBuf) : -1;
}

int ViewHWCrsr(ViewPtr theView, int X, int Y) {
    const ViewActions &a = Acts(theView);
    return a.crsr ? a.crsr(X, Y, theView->CurBuf) : -1;
}

int ViewHWSetCrsr(ViewPtr theView, PointerImage image) {
    const ViewActions &a = Acts(theView);
    return a.scrsr ? a.scrsr(image) : -1;
}

int ViewHWPlotChar(ViewPtr theView, int posX, int posY, int Colour, char ch, int buf) {
    const ViewActions &a = Acts(theView);
    if (!a.chr) return -1;
    bool g = Guarded(theView, buf);
    if (g) Rest(theView);
    int r = a.chr(posX, posY, Colour, buf, static_cast<unsigned char>(ch));
    if (g) SaveDraw(theView);
    return r;
}

int ViewHWPlotString(ViewPtr theView, int posX, int posY, int Colour, const char *str, int buf) {
    const ViewActions &a = Acts(theView);
    if (!a.chr) return -1;
    bool g = Guarded(theView, buf);
    if (g) Rest(theView);
    int x = posX;
    for (const char *s = str; *s && x < theView->ScreenX; ++s, x += 8)
        a.chr(x, posY, Colour, buf, static_cast<unsigned char>(*s));
    if (g) SaveDraw(theView);
    return 0;
}

int ViewHWFillRect(ViewPtr theView, int posX, int posY, int Wid, int Hgt, int Colour, int buf) {
    const ViewActions &a = Acts(theView);
    if (!a.frect) return -1;
    bool g = Guarded(theView, buf);
    if (g) Rest(theView);
    int r = a.frect(posX, posY, Wid, Hgt, Colour, buf);
    if (g) SaveDraw(theView);
    return r;
}

void ShowPointer(ViewPtr view) {
    if (view->PtrInView) return;
    view->PtrInView = 1;
    Sync(view);
    SaveDraw(view);
}

void HidePointer(ViewPtr view) {
    if (!view->PtrInView) return;
    Sync(view);
    Rest(view);
    view->PtrInView = 0;
}

void SetPointer(ViewPtr view, PointerImage thePointer) {
    TheGraphics().CurrPtr = thePointer ? thePointer : DefltPtr;
    ViewHWSetCrsr(view, TheGraphics().CurrPtr);
}

void UpdatePointer(ViewPtr theView, int newX, int newY) {
    if (newX == theView->PtrX && newY == theView->PtrY) return;
    if (theView->PtrInView) {
        Sync(theView);
        Rest(theView);
        theView->PtrX = static_cast<std::int16_t>(newX);
        theView->PtrY = static_cast<std::int16_t>(newY);
        SaveDraw(theView);
        return;
    }
    theView->PtrX = static_cast<std::int16_t>(newX);
    theView->PtrY = static_cast<std::int16_t>(newY);
}
