// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/graphics/display.h"

#include <cstring>

#include "player/graphics/private/graphics_state.h"
#include "player/graphics/xms_io.h"
#include "player/services/services.h"

namespace {

void LoadInRetrace(ViewPtr v, std::uint8_t *table) {
    ViewHWWaitSync(v, 0);
    ViewHWWaitSync(v, 1);
    ViewHWLoadPal(v, table);
}

int PalBytes(ViewPtr v) {
    int n = 3 * v->PalSize;
    return n < 0 ? 0 : n > kFadeTableBytes ? kFadeTableBytes : n;
}
}  // namespace

int FramePeriod(int rate, const AnimFrame *frame) {
    if (rate != 0) return kNominalTicksPerSecond / rate;
    std::uint32_t rel = frame ? frame->Hdr.Iff.reltime : 0;
    return static_cast<int>(static_cast<std::uint32_t>(kNominalTicksPerSecond * rel) /
                            kAnhdTicksPerSecond);
}

int GetFrame(const char *theFrame) {
    if (TheGraphics().CurrentView) {
        TheGraphics().CurrentView->XMSBuffer = nullptr;
        if (TheGraphics().CurrentView->AnFrames) {
            FreeAnimList(TheGraphics().CurrentView->AnFrames);
            TheGraphics().CurrentView->AnFrames = nullptr;
            TheGraphics().CurrentView->AnimType = 0;
        }
        TheGraphics().CurrentView->currFrame = TheGraphics().CurrentView->startFrame = nullptr;
    }
    FileInfo *fi = bopen(theFrame);
    if (!fi) return 0;
    TheGraphics().NewView = ReadIFF(fi);
    bclose(fi);
    if (!TheGraphics().NewView) return 0;
    std::strncpy(TheGraphics().NewView->File, theFrame, sizeof TheGraphics().NewView->File - 1);
    TheGraphics().NewView->File[sizeof TheGraphics().NewView->File - 1] = 0;
    if (TheGraphics().CurrentView) {
        int last =
            TheGraphics().HWViews[TheGraphics().CurrentView->ViewMode & (kMaxHWViews - 1)].numbuf -
            1;
        if (TheGraphics().CurrentView->CurBuf != last) {
            ViewHWBlit(TheGraphics().CurrentView, TheGraphics().CurrentView->CurBuf, last);
            ViewHWDisplay(TheGraphics().CurrentView, last);
        }
    }
    ViewHWRead(TheGraphics().NewView, 0);
    for (auto *&p : TheGraphics().NewView->DataPtr) {
        if (p) dfree(p);
        p = nullptr;
    }
    return 1;
}

int Fade(ViewPtr FromView, ViewPtr ToView, int fade, std::int32_t) {
    if (fade == 1) {
        FadeDown(FromView);
        ViewHWWaitSync(FromView, 0);
        ViewHWWaitSync(FromView, 1);
        ViewHWLoadPal(ToView, TheGraphics().blackTable);
        ViewHWInit(ToView, 0);
        FadeUp(ToView);
    } else {
        ViewHWInit(ToView, 0);
        ViewHWLoadPal(ToView, ToView->Pallette);
    }
    return 0;
}

int FadeDown(ViewPtr AView) {
    if (!AView->Pallette) return 0;
    int n = PalBytes(AView);
    std::memcpy(TheGraphics().fadeTable, AView->Pallette, static_cast<std::size_t>(n));
    int counted = 0;
    for (;;) {
        bool changed = false;
        for (int i = 0; i < n; ++i)
            if (TheGraphics().fadeTable[i] > 0) {
                --TheGraphics().fadeTable[i];
                changed = true;
            }
        if (!changed) {
            LoadInRetrace(AView, TheGraphics().blackTable);
            return 0;
        }
        if (counted % 4 == 0) LoadInRetrace(AView, TheGraphics().fadeTable);
        ++counted;
    }
}

int FadeUp(ViewPtr AView) {
    if (!AView->Pallette) return 0;
    int n = PalBytes(AView);
    const std::uint8_t *target = AView->Pallette;
    std::memset(TheGraphics().fadeTable, 0, sizeof TheGraphics().fadeTable);
    ViewHWLoadPal(AView, TheGraphics().fadeTable);
    for (int L = 63; L >= 1; --L) {
        bool changed = false;
        for (int i = 0; i < n; ++i)
            if (target[i] >= L) {
                ++TheGraphics().fadeTable[i];
                changed = true;
            }
        if (changed && L % 4 == 0) LoadInRetrace(AView, TheGraphics().fadeTable);
    }
    LoadInRetrace(AView, TheGraphics().fadeTable);
    return 0;
}

int GetDeltaFromXMS(ViewPtr AView, AnimPtr AFrame) {
    if (!AView->XMSBuffer) return 0;
    return XmsToConv(AView->XMSHandle, AFrame->DltaOffset, AView->XMSBuffer, AFrame->DltaSize);
}
