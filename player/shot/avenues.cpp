// SPDX-License-Identifier: GPL-3.0-or-later
// Events and avenue choice.
#include "player/shot/avenues.h"

#include <cstdio>
#include <cstring>

#include "player/graphics/graphics.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/shot/hotspots.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/scores.h"
#include "player/shot/shot_runner.h"
#include "player/sound/midi.h"
#include "player/sound/sound.h"

void CheckEvent(EventList *events, int type, int x, int y) {
    EventList *ev = nullptr;
    if (type == kEvHotSpot) {
        ev = CheckOverButton(x, y);
    } else {
        for (EventList *e = events; e && !ev; e = e->NextEv)
            if (e->Ev.ev_EventType == type) ev = e;
    }
    if (ev) ExecuteAvenue(PickAvenue(ev));
}

static bool isActive(const AveList *a, int byteIndex, int bitIndex) {
    if (!a->ActiveFrames || byteIndex >= a->ActFLen) return true;
    if (bitIndex < 0) return false;  // frame 0
    return (a->ActiveFrames[byteIndex] >> (7 - bitIndex)) & 1;
}

AveList *PickAvenue(EventList *ev) {
    if (!ev) return nullptr;
    int f = CurrentView() ? CurrentView()->currFrNum : 1;
    sdblog("Stopped on frame %d\n\r", f);
    // Signed division toward zero; the byte index is then an unsigned byte.
    int b = static_cast<std::uint8_t>((f - 1) / 8);
    int r = (f - 1) % 8;
    // The total is a 16-bit number; chances outside the design (negative, or
    // a sum above 32767) wrap as they did.
    std::uint16_t total = 0;
    int num = 1;
    for (AveList *a = ev->Avenues; a; a = a->NextAv, ++num) {
        if (!isActive(a, b, r)) continue;
        total = static_cast<std::uint16_t>(total + a->Av.eav_Chance);
        if (a->ActiveFrames) sdblog("avenum %d a goer\n\r", num);
    }
    if (!total) return nullptr;
    std::uint16_t t = static_cast<std::uint16_t>(TheShotState().AvenueRandom(total) % total + 1);
    std::uint16_t s = 0;
    for (AveList *a = ev->Avenues; a; a = a->NextAv) {
        if (!isActive(a, b, r)) continue;
        s = static_cast<std::uint16_t>(s + a->Av.eav_Chance);
        if (s >= t) return a;
    }
    return nullptr;
}

void FireScheduledEvent(EventList *ev) {
    if (!ev) return;
    AveList *ave = PickAvenue(ev);
    if (!ave) ave = ev->CurrAvenue;
    ExecuteAvenue(ave);
}

const char *EndMessage(int d) {
    switch (d) {
        case 2:
            return "Disk One Complete.\nInsert Disk Two and type 'DISK2' <Return> to play.";
        case 3:
            return "Disk Two Complete.\nInsert Disk Three and type 'DISK3' <Return> to play.";
        default:
            return "TORVAMIND PROGRAM TERMINATED.\nXRT SYSTEM SHUTDOWN IMMINENT.\nLOGGING OUT ALL "
                   "USERS...\nEND.";
    }
}

int ExecuteAvenue(AveList *ave) {
    if (!ave) return 0;
    sdblog("ExAve File: %s\n\r", ave->Av.eav_FileName);
    if (ave->Samp) {
        InitSample(ave->Samp);
        StartSample();
        sdblog("Wait for sample...");
        WaitSample();
        sdblog("Done\n\r");
    }
    if (ave->FM && ave->FM->fm_Action) {
        MIDI_StopSong();
        if (ave->FM->fm_Action == 1) {
            MIDI_LoadSong(ave->FM->fm_FileName, ave->FM->fm_Loops);
            MIDI_StartSong();
        }
    }
    sdblog("Check score\n\r");
    if (ave->Score) {
        TheShotState().theShot = EvaluateScore(ave->Score, ave->ScoreLen);
        if (TheShotState().theShot) {
            // The script's buffer is reused by the next script, which the new
            // shot may run: work from a copy.
            char name[kLongNameLen + 64];
            std::strncpy(name, TheShotState().theShot, sizeof name - 1);
            name[sizeof name - 1] = 0;
            return ExecuteShot(name);
        }
    }
    if (ave->Av.eav_AvenueOptions & kAvOptPush) {
        if (TheShotState().StackPtr >= kStackDepth)
            return 0;  // a full stack: the avenue does nothing at all
        std::snprintf(TheShotState().Stack[TheShotState().StackPtr], kNameLen, "%s",
                      TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "");
        ++TheShotState().StackPtr;
    }
    switch (ave->Av.eav_AvenueType) {
        case kAvGoTo: {
            char name[kNameLen];
            std::memcpy(name, ave->Av.eav_FileName, kNameLen);
            name[kNameLen - 1] = 0;
            return ExecuteShot(name);
        }
        case kAvReturn:
            if (TheShotState().StackPtr > 0) {
                --TheShotState().StackPtr;
                char name[kNameLen];
                std::memcpy(name, TheShotState().Stack[TheShotState().StackPtr], kNameLen);
                return ExecuteShot(name);
            }
            return 0;
        case kAvEndOfDisk:
        case kAvEndOfGame:
            CloseDown(EndMessage(GetDiskNumber()), false);
        default:
            return 0;
    }
}
