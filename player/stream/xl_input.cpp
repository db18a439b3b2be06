// SPDX-License-Identifier: GPL-3.0-or-later
// Input tables of a stream: after each frame, key presses become input codes
// that select entries of the current stream's table and of the common one
// (slot 0); an entry may test a score, then switches stream, stops the stream
// or changes a score.
#include "platform/machine/machine.h"
#include "player/startup/event_loop.h"
#include "player/stream/nxl_format.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_state.h"

namespace {

constexpr std::uint8_t kCodeAlways = 0;  // offered after every frame
constexpr std::uint8_t kCodeNoKey = 7;   // offered when no mapped key was pressed
constexpr std::uint8_t kScanEsc = 0x01;
constexpr std::uint8_t kModCtrl = 0x10;
constexpr std::uint8_t kStopAbort = 255;
constexpr int kScores = 10;

// Input code of each scan code; 0 = ignored.
constexpr auto kKeyCodes = [] {
    struct Table {
        std::uint8_t code[128] = {};
    } t;
    t.code[0x48] = 1;  // up arrow
    t.code[0x10] = 1;  // Q
    t.code[0x50] = 2;  // down arrow
    t.code[0x1E] = 2;  // A
    t.code[0x4B] = 3;  // left arrow
    t.code[0x18] = 3;  // O
    t.code[0x4D] = 4;  // right arrow
    t.code[0x19] = 4;  // P
    t.code[0x1C] = 5;  // Enter
    t.code[0x39] = 5;  // Space
    t.code[0x01] = 6;  // Esc
    t.code[0x0E] = 6;  // Backspace
    t.code[0x53] = 6;  // Delete
    return t;
}();

// Scores outside the ten the stream keeps: a test reading one never holds and an
// action changing one does nothing.
bool testHolds(std::uint8_t test, std::uint8_t score, std::uint8_t value) {
    if (test == 0) return true;
    if (score >= kScores) return false;
    std::uint16_t a = TheStream().XLScores[score];
    std::uint16_t b = value;
    if (test >= 4 && test <= 6) {
        if (value >= kScores) return false;
        b = TheStream().XLScores[value];
    }
    switch (test) {
        case 1:
        case 4:
            return a == b;
        case 2:
        case 5:
            return a > b;
        case 3:
        case 6:
            return a < b;
        default:
            return false;
    }
}

void addScore(std::uint8_t k, int delta) {
    if (k >= kScores) return;
    int v = TheStream().XLScores[k] + delta;
    TheStream().XLScores[k] = static_cast<std::uint16_t>(delta < 0 && v < 0 ? 0 : v);
}

void doPair(std::uint8_t code) {
    XLDoEvent(TheStream().XLCurStream, code);
    if (!TheStream().XLStopNow) XLDoEvent(0, code);
}

}  // namespace

void XLDoEvent(std::uint16_t slot, std::uint16_t code) {
    std::uint8_t *frame = TheStream().XLInput[slot & 0x0F];
    std::uint8_t *e = frame + nxl::kInputEvents + nxl::kInputEntryBytes * (code & 7);
    std::uint8_t type = e[nxl::kInpType];
    if (type == 0) return;
    std::uint8_t binding = type >> 4;
    if (binding == 2 && nxl::get32(nxl::Bytes(frame, 64), nxl::kFrame) != TheStream().XLFrameNum)
        return;
    if (!testHolds(e[nxl::kInpTest], e[nxl::kInpScore], e[nxl::kInpValue])) return;
    std::uint8_t k = e[nxl::kInpCode];
    switch (type & 0x0F) {
        case 1:
            TheStream().XLCurStream = k;
            break;
        case 2:
            TheStream().XLWaitInput = 0;
            TheStream().XLStopEvt = k;
            TheStream().XLStopNow = 1;
            break;
        case 3:
            if (k < kScores) TheStream().XLScores[k] = 0;
            break;
        case 4:
            addScore(k, 1);
            break;
        case 5:
            addScore(k, -1);
            break;
        case 6:
            addScore(k, 5);
            break;
        case 7:
            addScore(k, -5);
            break;
        case 8:
            if (k < kScores) addScore(k, TheStream().XLScores[0]);
            break;
        case 9:
            if (k < kScores) addScore(k, -static_cast<int>(TheStream().XLScores[0]));
            break;
        default:
            break;
    }
    if (binding == 0) {
        e[nxl::kInpType] = 0;
        e[nxl::kInpCode] = 0;
    }
}

static bool tableIsEmpty(std::uint8_t slot) {
    for (std::size_t i = 1; i < nxl::kInputEntries; ++i)
        if (TheStream().XLInput[slot][nxl::kInputEvents + nxl::kInputEntryBytes * i] & 0x0F)
            return false;
    return true;
}

// Whether a key can still end a wait: some table the key loop consults (the
// current stream's, the common one, or one a key entry switches to) has a key
// entry (codes 1-6) that stops the stream. Score tests are taken as holding;
// an entry bound to another frame cannot act while playback stands still.
// Without such an entry a wait would hold for ever, so it does not wait.
static bool keyCanEndWait() {
    bool seen[16] = {};
    std::uint8_t todo[16];
    int n = 0;
    auto visit = [&](unsigned slot) {
        slot &= 0x0F;
        if (!seen[slot]) {
            seen[slot] = true;
            todo[n++] = static_cast<std::uint8_t>(slot);
        }
    };
    visit(TheStream().XLCurStream);
    visit(0);
    while (n > 0) {
        const std::uint8_t *frame = TheStream().XLInput[todo[--n]];
        for (std::size_t code = 1; code <= 6; ++code) {
            const std::uint8_t *e = frame + nxl::kInputEvents + nxl::kInputEntryBytes * code;
            const std::uint8_t type = e[nxl::kInpType];
            if ((type >> 4) == 2 &&
                nxl::get32(nxl::Bytes(frame, 64), nxl::kFrame) != TheStream().XLFrameNum)
                continue;
            if ((type & 0x0F) == 2) return true;
            if ((type & 0x0F) == 1) visit(e[nxl::kInpCode]);
        }
    }
    return false;
}

void XLInputCheck(std::uint8_t type, std::uint8_t flags, std::uint8_t slot) {
    TheStream().XLKeyCount = 0;
    doPair(kCodeAlways);
    if (type == nxl::kInput) {
        TheStream().XLWaitInput = flags;
        if (tableIsEmpty(slot & 0x0F)) return;
    } else if (flags & nxl::kFlagNoKeys) {
        return;
    }
    for (;;) {
        DeQueueEvt(&TheStream().XLEvent);
        if (TheStream().XLEvent.EvtCode == 0) {
            if (!TheStream().XLWaitInput || !keyCanEndWait()) break;
            // The stream pauses here until a key acts.
            if (OnlyInputCanChangeAnything())
                vpc::pc().idleForInput();
            else
                vpc::pc().idle();
            continue;
        }
        if (TheStream().XLEvent.EvtCode != EVT_KEYDOWN &&
            TheStream().XLEvent.EvtCode != EVT_KEYREPEAT)
            continue;
        std::uint8_t scan = static_cast<std::uint8_t>(TheStream().XLEvent.EvtMessage >> 8);
        if (scan == kScanEsc && (TheStream().XLEvent.EvtMods & kModCtrl)) {
            TheStream().XLWaitInput = 0;
            TheStream().XLStopEvt = kStopAbort;
            TheStream().XLStopNow = 1;
            return;
        }
        std::uint8_t code = kKeyCodes.code[scan & 0x7F];
        if (code == 0) continue;
        TheStream().XLKeyCount = static_cast<std::uint8_t>(TheStream().XLKeyCount + 1);
        doPair(code);
        if (TheStream().XLStopNow) return;
    }
    if (TheStream().XLKeyCount == 0) {
        XLDoEvent(TheStream().XLCurStream, kCodeNoKey);
        XLDoEvent(0, kCodeNoKey);
    }
}
