#include "player/graphics/display.h"

#include <cstring>

#include "player/graphics/xms_io.h"
#include "player/startup/services.h"

namespace {
constexpr auto &blackTable = TheGraphics.blackTable;  // stays all zero
constexpr auto &fadeTable = TheGraphics.fadeTable;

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
    if (CurrentView) {
        CurrentView->XMSBuffer = nullptr;
        if (CurrentView->AnFrames) {
            FreeAnimList(CurrentView->AnFrames);
            CurrentView->AnFrames = nullptr;
            CurrentView->AnimType = 0;
        }
        CurrentView->currFrame = CurrentView->startFrame = nullptr;
    }
    FileInfo *fi = bopen(theFrame);
    if (!fi) return 0;
    NewView = ReadIFF(fi);
    bclose(fi);
    if (!NewView) return 0;
    std::strncpy(NewView->File, theFrame, sizeof NewView->File - 1);
    NewView->File[sizeof NewView->File - 1] = 0;
    if (CurrentView) {
        int last = HWViews[CurrentView->ViewMode & (kMaxHWViews - 1)].numbuf - 1;
        if (CurrentView->CurBuf != last) {
            ViewHWBlit(CurrentView, CurrentView->CurBuf, last);
            ViewHWDisplay(CurrentView, last);
        }
    }
    ViewHWRead(NewView, 0);
    for (auto *&p : NewView->DataPtr) {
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
        ViewHWLoadPal(ToView, blackTable);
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
    std::memcpy(fadeTable, AView->Pallette, static_cast<std::size_t>(n));
    int counted = 0;
    for (;;) {
        bool changed = false;
        for (int i = 0; i < n; ++i)
            if (fadeTable[i] > 0) {
                --fadeTable[i];
                changed = true;
            }
        if (!changed) {
            LoadInRetrace(AView, blackTable);
            return 0;
        }
        if (counted % 4 == 0) LoadInRetrace(AView, fadeTable);
        ++counted;
    }
}

int FadeUp(ViewPtr AView) {
    if (!AView->Pallette) return 0;
    int n = PalBytes(AView);
    const std::uint8_t *target = AView->Pallette;
    std::memset(fadeTable, 0, sizeof fadeTable);
    ViewHWLoadPal(AView, fadeTable);
    for (int L = 63; L >= 1; --L) {
        bool changed = false;
        for (int i = 0; i < n; ++i)
            if (target[i] >= L) {
                ++fadeTable[i];
                changed = true;
            }
        if (changed && L % 4 == 0) LoadInRetrace(AView, fadeTable);
    }
    LoadInRetrace(AView, fadeTable);
    return 0;
}

int GetDeltaFromXMS(ViewPtr AView, AnimPtr AFrame) {
    if (!AView->XMSBuffer) return 0;
    return XmsToConv(AView->XMSHandle, AFrame->DltaOffset, AView->XMSBuffer, AFrame->DltaSize);
}
