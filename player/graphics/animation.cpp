// Playing an animation on timer 1 by double buffering between pages 0 and 1,
// and drawing a shot's text.
#include "player/events/events.h"
#include "player/graphics/display.h"
#include "player/shot/shot.h"
#include "player/startup/services.h"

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
