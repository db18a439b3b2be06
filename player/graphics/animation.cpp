// SPDX-License-Identifier: GPL-3.0-or-later
// Playing an animation on timer 1 by double buffering between pages 0 and 1,
// and drawing lines of text. The caller hands in the frame rate, the loops
// and the text (the shot engine, from the shot that is up).
#include "player/events/events.h"
#include "player/graphics/display.h"
#include "player/services/services.h"

int StartViewAnimation(ViewPtr AView, int rate, int frames) {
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
    sdblog("Shot = %d DPAN = %d\n\r", frames, AView->NumAnim);
    int period = FramePeriod(rate, AView->currFrame);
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

int AnimateView(ViewPtr AView, int rate, int loops) {
    int newbuf = AView->CurBuf == 0 ? 1 : 0;
    if (!AView->AnFrames || !AView->currFrame) return 0;
    int period = FramePeriod(rate, AView->currFrame);
    // A period of 0 would disarm the timer and freeze the animation on this
    // frame; it is raised as StartAnimation raises it.
    if (period <= 1) period = 7;
    ViewHWDisplay(AView, newbuf);
    ++AView->currFrNum;
    if (AView->currFrNum == AView->NumAnim) ++AView->numAnLoops;
    if (AView->currFrNum > AView->NumAnim) AView->currFrNum = 1;
    if (loops == 0 || loops > AView->numAnLoops)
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

int DrawViewText(ViewPtr AView, char *&text, int x, int y, int colour, int lineDelta) {
    if (!text) return 0;
    char *line = text;
    for (;;) {
        char *p = line;
        while (*p && *p != '\r' && *p != '\n') ++p;
        bool more = *p != 0;
        *p = 0;
        if (*line) ViewHWPlotString(AView, x, y, colour, line, AView->CurBuf);
        y += lineDelta - 1;
        if (!more) break;
        line = p + 1;
    }
    dfree(text);
    text = nullptr;
    return 0;
}
