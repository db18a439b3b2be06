// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop: input and timer events become events of the running shot.
#include "player/startup/event_loop.h"

#include "platform/machine/machine.h"
#include "player/graphics/display.h"
#include "player/graphics/graphics.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/shot/avenues.h"
#include "player/shot/hotspots.h"
#include "player/shot/quicksave.h"
#include "player/shot/shot.h"
#include "player/sound/midi.h"
#include "player/sound/sound.h"
#include "player/startup/main.h"

namespace {

// Set-1 scan codes the handlers know.
enum : int {
    kScanEsc = 0x01,
    kScan1 = 0x02,
    kScan9 = 0x0A,
    kScan0 = 0x0B,
    kScanBackspace = 0x0E,
    kScanQ = 0x10,
    kScanO = 0x18,
    kScanP = 0x19,
    kScanEnter = 0x1C,
    kScanA = 0x1E,
    kScanSpace = 0x39,
    kScanHome = 0x47,
    kScanUp = 0x48,
    kScanPgUp = 0x49,
    kScanPadMinus = 0x4A,
    kScanLeft = 0x4B,
    kScanRight = 0x4D,
    kScanPadPlus = 0x4E,
    kScanEnd = 0x4F,
    kScanDown = 0x50,
    kScanPgDn = 0x51,
    kScanDel = 0x53,
};

constexpr int kPointerStep = 2;
constexpr int kScreenMaxX = 319, kScreenMaxY = 199;

enum class Mode { Pointer, Cursor, Keypad };

Mode inputMode() {
    int t = CurrentShot() ? CurrentShot()->In.ic_InputType : 1;
    if (t == 1 || t == 5) return Mode::Pointer;
    if (t & 2) return Mode::Cursor;
    return Mode::Keypad;
}

EventList *events() {
    return CurrentShot() ? CurrentShot()->Events : nullptr;
}

void movePointer(int dx, int dy) {
    int x = PointerX(), y = PointerY();
    if (dx < 0 && x >= kPointerStep) x -= kPointerStep;
    if (dx > 0 && x <= kScreenMaxX - kPointerStep) x += kPointerStep;
    if (dy < 0 && y >= kPointerStep) y -= kPointerStep;
    if (dy > 0 && y <= kScreenMaxY - kPointerStep) y += kPointerStep;
    SetPointer(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

}  // namespace

void MouseEvent(SysEvent *event) {
    if (event->EvtMessage & 0x01)
        CheckEvent(events(), kEvHotSpot, event->EvtWhereX, event->EvtWhereY);
    // The left button may have started another shot: look again.
    if (event->EvtMessage & 0x02)
        CheckEvent(events(), kEvCancel, event->EvtWhereX, event->EvtWhereY);
}

void AnimEvent(SysEvent *) {
    Animate(CurrentView());
}

void TimeOutEvent(SysEvent *event) {
    FireScheduledEvent(reinterpret_cast<EventList *>(event->EvtCtl));
}

void KeyEvent(SysEvent *event) {
    int s = event->EvtMessage >> 8;
    bool repeat = event->EvtCode == EVT_KEYREPEAT;
    int x = event->EvtWhereX, y = event->EvtWhereY;
    Mode mode = inputMode();
    switch (mode) {
        case Mode::Pointer:
            switch (s) {
                case kScanQ:
                case kScanUp:
                    movePointer(0, -1);
                    break;
                case kScanA:
                case kScanDown:
                    movePointer(0, 1);
                    break;
                case kScanO:
                case kScanLeft:
                    movePointer(-1, 0);
                    break;
                case kScanP:
                case kScanRight:
                    movePointer(1, 0);
                    break;
                case kScanHome:
                    movePointer(-1, -1);
                    break;
                case kScanPgUp:
                    movePointer(1, -1);
                    break;
                case kScanEnd:
                    movePointer(-1, 1);
                    break;
                case kScanPgDn:
                    movePointer(1, 1);
                    break;
                default:
                    break;
            }
            break;
        case Mode::Cursor:
            if (repeat) return;
            switch (s) {
                case kScanQ:
                case kScanUp:
                    DoCursorMovement(kDirUp);
                    break;
                case kScanPgUp:
                    DoCursorMovement(kDirUpRight);
                    break;
                case kScanP:
                case kScanRight:
                    DoCursorMovement(kDirRight);
                    break;
                case kScanPgDn:
                    DoCursorMovement(kDirDownRight);
                    break;
                case kScanA:
                case kScanDown:
                    DoCursorMovement(kDirDown);
                    break;
                case kScanEnd:
                    DoCursorMovement(kDirDownLeft);
                    break;
                case kScanO:
                case kScanLeft:
                    DoCursorMovement(kDirLeft);
                    break;
                case kScanHome:
                    DoCursorMovement(kDirUpLeft);
                    break;
                default:
                    break;
            }
            break;
        case Mode::Keypad:
            if (repeat) return;
            switch (s) {
                case kScanQ:
                case kScanUp:
                    CheckEvent(events(), kEvUp, x, y);
                    break;
                case kScanA:
                case kScanDown:
                    CheckEvent(events(), kEvDown, x, y);
                    break;
                case kScanO:
                case kScanLeft:
                    CheckEvent(events(), kEvLeft, x, y);
                    break;
                case kScanP:
                case kScanRight:
                    CheckEvent(events(), kEvRight, x, y);
                    break;
                default:
                    break;
            }
            break;
    }
    if (s == kScanEsc && (event->EvtMods & MOD_CTRL)) CloseDown("User Aborted.", false);
    if (repeat) return;
    switch (s) {
        case kScanEsc:
        case kScanBackspace:
        case kScanPadMinus:
        case kScanDel:
            CheckEvent(events(), kEvCancel, x, y);
            break;
        case kScan0:
            CheckEvent(events(), kEvDigit0, x, y);
            break;
        case kScanEnter:
        case kScanSpace:
        case kScanPadPlus:
            switch (mode) {
                case Mode::Pointer:
                    CheckEvent(events(), kEvHotSpot, x, y);
                    break;
                case Mode::Cursor:
                    ExecuteCursor();
                    break;
                case Mode::Keypad:
                    ExecuteKeypadA();
                    break;
            }
            break;
        default:
            if (s >= kScan1 && s <= kScan9)
                CheckEvent(events(), s + 1, x, y);  // key n fires type n + 2
            break;
    }
}

int EventLoopPass() {
    SysEvent event{};
    int code = GetNextEvent(&event, kLoopEventMask);
    switch (code) {
        case EVT_MOUSEDOWN:
            MouseEvent(&event);
            break;
        case EVT_KEYDOWN:
        case EVT_KEYREPEAT:
            KeyEvent(&event);
            break;
        case EVT_TIMER:
            AnimEvent(&event);
            break;
        case EVT_SCHED:
            TimeOutEvent(&event);
            break;
        default:
            break;
    }
    UpdatePointer(CurrentView(), PointerX(), PointerY());
    return code;
}

bool OnlyInputCanChangeAnything() {
    // An animation, a sample or a song that repeats for ever changes nothing
    // that waiting longer would show; one that ends is waited for.
    const bool endlessAnimation = CurrentShot() && CurrentShot()->Gr.gr_BackDropType == 1 &&
                                  CurrentShot()->Gr.gr_AnimLoops == 0;
    return !TimedEventsPending(endlessAnimation ? kAnimTimer : 0) && !SampleEnding() &&
           !MIDI_SongEnding() && JoypadMode() != 2;
}

[[noreturn]] void EventLoop() {
    for (;;) {
        QuickLoadPoll();
        // An empty queue hands the time to the machine until the next interrupt.
        if (EventLoopPass()) continue;
        if (OnlyInputCanChangeAnything())
            vpc::pc().idleForInput();
        else
            vpc::pc().idle();
    }
}
