#include "player/graphics/display.h"

// Until the shot records are on the main line this file builds empty.
#if __has_include("player/shot/shot.h")

#include <cstring>

#include "player/events/events.h"
#include "player/graphics/xms_io.h"
#include "player/shot/shot.h"
#include "player/startup/services.h"

namespace {
std::uint8_t blackTable[kFadeTableBytes];  // stays all zero
std::uint8_t fadeTable[kFadeTableBytes];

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

int StartAnimation(ViewPtr AView) {
    if (AView->CurBuf != 0) {
        ViewHWBlit(AView, AView->CurBuf, 0);
        ViewHWDisplay(AView, 0);
    }
    ViewHWBlit(AView, 0, 1);
    AnimPtr first = AView->AnFrames;
    if (!first || first->Hdr.Iff.operation != 5) return 0;
    if (!first->AnimData) {
        first = first->NextFr;
        if (!first) return 0;
    }
    AView->currFrame = first;
    AView->startFrame = first->NextFr;
    AView->numAnLoops = 0;
    AView->currFrNum = 1;
    sdblog("Shot = %d DPAN = %d\n\r", CurrentShot ? CurrentShot->Gr.gr_AnimFrames : 0,
           AView->NumAnim);
    int period = FramePeriod(CurrentShot ? CurrentShot->Gr.gr_Rate : 0, AView->currFrame);
    if (period <= 1) period += 7;
    SetTimer(kAnimTimer, static_cast<std::uint16_t>(period), 0);
    if (GetDeltaFromXMS(AView, AView->currFrame) != 1) {
        sdblog("XMS Transfer failed!\n\r");
        return 0;
    }
    ViewHWAnim(AView, AView->currFrame, 1);
    AView->currFrame = AView->currFrame->NextFr;
    if (!AView->currFrame) {
        AView->currFrame = AView->startFrame;
        ++AView->numAnLoops;
    }
    return 0;
}

int Animate(ViewPtr AView) {
    int newbuf = AView->CurBuf == 0 ? 1 : 0;
    if (!CurrentShot || CurrentShot->Gr.gr_BackDropType != 1 || !AView->AnFrames ||
        !AView->currFrame)
        return 0;
    int period = FramePeriod(CurrentShot->Gr.gr_Rate, AView->currFrame);
    // A period of 0 would disarm the timer and freeze the animation on this
    // frame; it is raised as StartAnimation raises it.
    if (period <= 1) period = 7;
    ViewHWDisplay(AView, newbuf);
    ++AView->currFrNum;
    if (AView->currFrNum == AView->NumAnim) ++AView->numAnLoops;
    if (AView->currFrNum > AView->NumAnim) AView->currFrNum = 1;
    if (CurrentShot->Gr.gr_AnimLoops == 0 || CurrentShot->Gr.gr_AnimLoops > AView->numAnLoops)
        SetTimer(kAnimTimer, static_cast<std::uint16_t>(period), 0);
    int r = GetDeltaFromXMS(AView, AView->currFrame);
    if (r != 1) {
        sdblog("XMS Transfer failed! Error %d\n\r", r);
        return 0;
    }
    ViewHWAnim(AView, AView->currFrame, AView->CurBuf == 0 ? 1 : 0);
    AView->currFrame = AView->currFrame->NextFr ? AView->currFrame->NextFr : AView->startFrame;
    return 0;
}

int DoText(ViewPtr AView) {
    if (!CurrentShot || !CurrentShot->Text) return 0;
    int x = CurrentShot->Tx.atx_XPos;
    int y = CurrentShot->Tx.atx_YPos;
    char *line = CurrentShot->Text;
    for (;;) {
        char *p = line;
        while (*p && *p != '\r' && *p != '\n') ++p;
        bool more = *p != 0;
        *p = 0;
        if (*line) ViewHWPlotString(AView, x, y, CurrentShot->Tx.atx_Colour, line, AView->CurBuf);
        y += CurrentShot->Tx.atx_LineDelta - 1;
        if (!more) break;
        line = p + 1;
    }
    dfree(CurrentShot->Text);
    CurrentShot->Text = nullptr;
    return 0;
}

#endif
