// SPDX-License-Identifier: GPL-3.0-or-later
// ExecuteShot: the road from a shot file name to the running scene.
#include "player/shot/shot_runner.h"

#include <cstring>

#include "platform/machine/machine.h"
#include "player/events/events.h"
#include "player/graphics/display.h"
#include "player/graphics/graphics.h"
#include "player/graphics/view.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/hotspots.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/quicksave.h"
#include "player/shot/scores.h"
#include "player/shot/shot_reader.h"
#include "player/sound/midi.h"
#include "player/sound/sound.h"
#include "player/startup/startup.h"
#include "player/stream/stream.h"

const std::uint8_t mapnum[10] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

EventList *GetEventPtr(EventList *events, int n) {
    if (n < 0 || n > 9) return nullptr;  // stop events beyond the digits select nothing
    EventList *found = nullptr;
    for (EventList *e = events; e; e = e->NextEv)
        if (e->Ev.ev_EventType == mapnum[n]) found = e;
    return found;
}

std::uint32_t TimeOutTicks(const Event &ev) {
    std::int32_t secs = (static_cast<std::int32_t>(ev.ev_Secs) + 1) * kShotTicksPerSecond;
    // The tenths' product is a 16-bit signed one, as the original computed it.
    auto tenths = static_cast<std::int16_t>(ev.ev_Tenths * kShotTicksPerSecond);
    return static_cast<std::uint32_t>(secs + tenths / 10);
}

static bool isStream(const Shot *s) {
    return s->Gr.gr_BackDropType == 2 ||
           std::strstr(reinterpret_cast<const char *>(s->Gr.gr_BackDrop), ".NXL");
}

int ExecuteShot(const char *name) {
    char asked[kLongNameLen + 64];
    std::strncpy(asked, name, sizeof asked - 1);
    asked[sizeof asked - 1] = 0;
    char first[sizeof asked];
    std::memcpy(first, asked, sizeof first);

    // A shot's script may send the player on to another shot, whose script may
    // do the same: followed in a loop, never by recursion, and only so far, so
    // that a shot sending to itself (or a cycle) is a shot that failed to open.
    Shot *shot = nullptr;
    for (int redirects = 0;; ++redirects) {
        ResetReadRetries();
        sdblog("Shot = %s\n\r", asked);
        LogScores();
        shot = OpenShot(asked);
        if (!shot) {
            sdblog("*Error opening shot %s in shot %s\n", asked,
                   TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "");
            return -1;
        }
        // A restored shot already ran its script when it was saved.
        if (!shot->Score || QuickRestoring()) break;
        const char *next = EvaluateScore(shot->Score, shot->ScoreLen);
        if (!next) break;
        FreeShot(shot);
        if (redirects == kMaxShotRedirects) {
            sdblog("*Too many redirects (%d) from shot %s to %s in shot %s\n", kMaxShotRedirects,
                   first, next, TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "");
            return -1;
        }
        std::strncpy(asked, next, sizeof asked - 1);
        asked[sizeof asked - 1] = 0;
    }
    CancelSched();
    SetTimer(1, 0, 0);
    FlushEvents();
    if (TheShotState().CurrentShot) FreeShot(TheShotState().CurrentShot);
    TheShotState().CurrentShot = shot;
    QuickSnapshot(shot);

    if (shot->FM.fm_Action) {
        MIDI_StopSong();
        if (shot->FM.fm_Action == 1) {
            MIDI_LoadSong(shot->FM.fm_FileName, shot->FM.fm_Loops);
            sdblog("Loaded song\n\r");
            MIDI_StartSong();
            sdblog("Started song\n\r");
        }
    }
    sdblog("Backdrop type = %d\n\r", shot->Gr.gr_BackDropType);
    const char *backdrop = reinterpret_cast<const char *>(shot->Gr.gr_BackDrop);

    if (isStream(shot)) {
        StopSample();
        vpc::pc().setProgramState("shot", shot->Name);  // an input script may wait for it
        int n = CDXL(backdrop);
        if (n < 0) CloseDown("Failed to initialise NXL File");
        sdblog("Execute NXL Avenue %d\n\r", n);
        TheShotState().EvtPtr = GetEventPtr(TheShotState().CurrentShot->Events, n);
        SetSched(0, reinterpret_cast<EvtCtlValue>(TheShotState().EvtPtr));
        return 0;
    }

    if (!GetFrame(LocaliseFN(backdrop))) {
        sdblog("Error Opening Graphic %s in shot %s\n", backdrop, shot->Name);
        return -1;
    }
    sdblog("Graphic: %s\n\r", backdrop);
    InitSample(&shot->Samp);
    Fade(CurrentView(), NewView(), shot->Gr.gr_EntryFade, 0);
    DisposeView(CurrentView());
    SetCurrentView(NewView());
    if (shot->In.ic_InputType == 1) ShowPointer(CurrentView());
    if (shot->Gr.gr_BackDropType == 1)
        StartAnimation(NewView());
    else if (NewView())
        NewView()->currFrNum = 1;  // frame-dependent avenues see frame 1
    StartSample();
    if (shot->In.ic_InputType & 2) {
        shot->CurrEvent = CalcButtonPaths(shot->Events);
        DrawCursor(NewView(), shot->CurrEvent, 1);
    } else {
        shot->CurrEvent = nullptr;
    }
    // Build 4.32 drops a click or key made while the picture loaded and faded.
    if (PlayerBuild() == 432) FlushEvents();
    for (EventList *e = shot->Events; e; e = e->NextEv)
        if (e->Ev.ev_EventType == kEvTimeOut)
            SetSched(TimeOutTicks(e->Ev), reinterpret_cast<EvtCtlValue>(e));
    vpc::pc().setProgramState("shot", shot->Name);  // up and taking input: a script may wait for it
    return 0;
}
