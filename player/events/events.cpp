// The event system: ring, tick, timers, counters, schedule, and the producers
// that feed it (keyboard interrupt, mouse callback, joystick poll).
#include "player/events/events.h"

#include <cstring>

#include "common/gameport.h"
#include "platform/input/bios_keyboard.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/sos_timer.h"
#include "player/events/events_state.h"
#include "player/stream/stream.h"

EventsState TheEvents;

namespace {

constexpr std::uint16_t kRingMask = kEventSlots - 1;
constexpr int kTickRateHz = 60;
constexpr std::uint16_t kMouseConditions = 0x7F;
constexpr std::int16_t kMouseMaxX = 319, kMouseMaxY = 199;
constexpr std::uint16_t kPicCommandPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

constexpr auto &EventQ = TheEvents.EventQ;
constexpr auto &EventTop = TheEvents.EventTop;
constexpr auto &EventBtm = TheEvents.EventBtm;
constexpr auto &Timers = TheEvents.Timers;
constexpr auto &TimerCtl = TheEvents.TimerCtl;
constexpr auto &Counters = TheEvents.Counters;
constexpr auto &CounterInit = TheEvents.CounterInit;
constexpr auto &CounterCtl = TheEvents.CounterCtl;
constexpr auto &SchedList = TheEvents.SchedList;
constexpr auto &SchedCtl = TheEvents.SchedCtl;
constexpr auto &SchedNum = TheEvents.SchedNum;
constexpr auto &SchedDue = TheEvents.SchedDue;
constexpr auto &KeyState = TheEvents.KeyState;
constexpr auto &JoyCountdown = TheEvents.JoyCountdown;
constexpr auto &OldKeyVector = TheEvents.OldKeyVector;
constexpr auto &tHandle = TheEvents.tHandle;

struct ModKey {
    std::uint8_t scanCode;
    std::uint8_t bit;
};
// Searched in order, first match wins. 0x60 is the 0xE0 prefix of the grey
// keys seen as a release: swallowing it gives them their keypad twins' codes.
constexpr ModKey ModKeys[] = {
    {0x2A, MOD_SHIFT}, {0x36, MOD_SHIFT}, {0x3A, MOD_CAPS},
    {0x1D, MOD_CTRL},  {0x38, MOD_ALT},   {0x60, 0},
};

// Interrupts are never taken asynchronously on the virtual PC, so the flag is
// bookkeeping; the structure is kept so every change to shared state is made
// where the original excluded the producers.
constexpr auto &InterruptsOn = TheEvents.InterruptsOn;
bool DisableInts() {
    bool was = InterruptsOn;
    InterruptsOn = false;
    return was;
}
void RestoreInts(bool was) {
    InterruptsOn = was;
}

std::uint32_t ReadTimerTick() {
    bool ints = DisableInts();
    std::uint32_t t = TimerTick;
    RestoreInts(ints);
    return t;
}

void Post(std::uint8_t code, std::uint16_t message, EvtCtlValue ctl) {
    SysEvent e{};
    e.EvtCode = code;
    e.EvtMessage = message;
    e.EvtCtl = ctl;
    QueueEvt(&e);
}

const ModKey *FindModKey(std::uint8_t k) {
    for (const ModKey &m : ModKeys)
        if (m.scanCode == k) return &m;
    return nullptr;
}

// IRQ 1.
void key_int() {
    InterruptsOn = true;  // the tick may run inside the handler
    std::uint8_t byte = vpc::inp(vpc::kKeyboardDataPort);
    std::uint8_t b = vpc::inp(vpc::kSystemControlPortB);
    vpc::outp(vpc::kSystemControlPortB, b | vpc::kPortBKeyboardAck);
    vpc::outp(vpc::kSystemControlPortB, b);
    std::uint8_t k = byte & 0x7F;
    const ModKey *mod = FindModKey(k);
    if (byte & 0x80) {
        KeyState[k] = 0;
        if (mod)
            EvtMods &= static_cast<std::uint8_t>(~mod->bit);
        else
            Post(EVT_KEYUP, static_cast<std::uint16_t>(k << 8), 0);
    } else {
        std::uint8_t was = KeyState[k];
        KeyState[k] = 0xFF;
        if (mod)
            EvtMods |= mod->bit;
        else
            Post(was ? EVT_KEYREPEAT : EVT_KEYDOWN, static_cast<std::uint16_t>(k << 8), 0);
    }
    vpc::outp(kPicCommandPort, kEndOfInterrupt);
}

void MouseCallBack(std::uint16_t c, std::uint16_t buttons, std::int16_t x, std::int16_t y) {
    EvtMods = static_cast<std::uint8_t>((EvtMods & ~7) | (buttons & 7));
    if (c & vpc::kMouseMoved) {
        MouseX = x;
        MouseY = y;
    }
    if (c & 0x2A) {
        std::uint16_t m = 0;
        if (c & vpc::kMouseLeftDown) m |= 0x01;
        if (c & vpc::kMouseRightDown) m |= 0x02;
        if (c & vpc::kMouseMiddleDown) m |= 0x04;
        Post(EVT_MOUSEDOWN, m, 0);
    }
    if (c & 0x54) {
        std::uint16_t m = 0;
        if (c & vpc::kMouseLeftUp) m |= 0x01;
        if (c & vpc::kMouseRightUp) m |= 0x02;
        if (c & vpc::kMouseMiddleUp) m |= 0x04;
        Post(EVT_MOUSEUP, m, 0);
    }
}

void InitMouse() {
    vpc::MouseDriver &drv = vpc::mouse();
    std::uint16_t buttons = 0;
    if (drv.reset(&buttons) == 0) return;
    drv.setHorizontalRange(0, kMouseMaxX);
    drv.setVerticalRange(0, kMouseMaxY);
    MouseBtns = buttons;
    std::uint16_t state = 0;
    std::int16_t x = 0, y = 0;
    drv.status(&state, &x, &y);
    EvtMods = static_cast<std::uint8_t>((EvtMods & ~7) | (state & 7));
    MouseX = x;
    MouseY = y;
    drv.setHandler(kMouseConditions, MouseCallBack);
    EquipFlg |= 1;
}

// Every fourth tick while the pad is in use: the first active input becomes
// one key-down (right, left, down, up, fire); button B posts nothing.
void joy_int() {
    if (--JoyCountdown != 0) return;
    JoyCountdown = kJoyPollTicks;
    int bits = ReadGamePad();
    std::uint8_t scan = 0;
    if (bits & 0x01)
        scan = 0x4D;
    else if (bits & 0x02)
        scan = 0x4B;
    else if (bits & 0x04)
        scan = 0x50;
    else if (bits & 0x08)
        scan = 0x48;
    else if (bits & 0x10)
        scan = 0x39;
    if (scan) Post(EVT_KEYDOWN, static_cast<std::uint16_t>(scan << 8), 0);
}

}  // namespace

static bool IsInputEvent(std::uint8_t code) {
    return code >= EVT_MOUSEDOWN && code <= EVT_KEYREPEAT;
}

// Frees one slot of the full queue: the oldest input event goes, the ones
// after it move up. With no input event queued, an incoming input event is
// the one lost (false); any other loses the oldest event.
static bool MakeRoom(bool incomingIsInput) {
    std::uint16_t i = EventTop;
    while (i != EventBtm && !IsInputEvent(EventQ[i].EvtCode)) i = (i + 1) & kRingMask;
    if (i == EventBtm) {
        if (incomingIsInput) return false;
        EventTop = (EventTop + 1) & kRingMask;
        return true;
    }
    for (std::uint16_t j = i; ((j + 1) & kRingMask) != EventBtm; j = (j + 1) & kRingMask)
        EventQ[j] = EventQ[(j + 1) & kRingMask];
    EventBtm = (EventBtm - 1) & kRingMask;
    return true;
}

void QueueEvt(SysEvent *event) {
    if (event->EvtCode == 0 || !(SysEvtMask & EvtBit(event->EvtCode))) return;
    event->EvtMods = EvtMods;
    event->EvtWhereX = MouseX;
    event->EvtWhereY = MouseY;
    event->EvtWhen = TimerTick;
    bool ints = DisableInts();
    if (((EventBtm + 1) & kRingMask) == EventTop && !MakeRoom(IsInputEvent(event->EvtCode))) {
        RestoreInts(ints);
        return;
    }
    EventQ[EventBtm] = *event;
    EventBtm = (EventBtm + 1) & kRingMask;
    RestoreInts(ints);
}

void DeQueueEvt(SysEvent *event) {
    bool ints = DisableInts();
    if (EventTop == EventBtm) {
        event->EvtCode = 0;
        event->EvtMods = 0;
    } else {
        *event = EventQ[EventTop];
        EventTop = (EventTop + 1) & kRingMask;
    }
    RestoreInts(ints);
}

bool UserAbortQueued() {
    constexpr std::uint16_t kScanEsc = 0x01;
    for (std::uint16_t i = EventTop; i != EventBtm; i = (i + 1) & kRingMask) {
        const SysEvent &e = EventQ[i];
        if (e.EvtCode == EVT_KEYDOWN && (e.EvtMessage >> 8) == kScanEsc && (e.EvtMods & MOD_CTRL))
            return true;
    }
    return false;
}

int GetNextEvent(SysEvent *event, std::uint16_t mask) {
    for (;;) {
        DeQueueEvt(event);
        if (event->EvtCode == 0) return 0;
        if (mask & EvtBit(event->EvtCode)) return event->EvtCode;
    }
}

void FlushEvents() {
    bool ints = DisableInts();
    EventTop = EventBtm = 0;
    RestoreInts(ints);
}

void SetTimer(int n, std::uint16_t ticks, EvtCtlValue ctl) {
    if (n < 1 || n > kTimerCount) return;
    TimerCtl[n - 1] = ctl;  // the control value first: the tick never sees a stale one
    Timers[n - 1] = ticks;
}

void SetCounter(int n, std::uint16_t ticks, EvtCtlValue ctl) {
    if (n < 1 || n > kCounterCount) return;
    CounterCtl[n - 1] = ctl;
    bool ints = DisableInts();
    Counters[n - 1] = ticks;
    CounterInit[n - 1] = ticks;
    RestoreInts(ints);
}

void SetSched(std::uint32_t ticks, EvtCtlValue ctl) {
    std::uint32_t due = ReadTimerTick() + ticks;
    if (SchedNum >= kSchedSlots) return;
    bool ints = DisableInts();
    int pos = 0;
    while (pos < SchedNum && SchedList[pos] < due) ++pos;
    for (int i = SchedNum; i > pos; --i) {
        SchedList[i] = SchedList[i - 1];
        SchedCtl[i] = SchedCtl[i - 1];
    }
    SchedList[pos] = due;
    SchedCtl[pos] = ctl;
    ++SchedNum;
    SchedDue = SchedList[0];
    RestoreInts(ints);
}

bool TimedEventsPending(int exceptTimer) {
    if (SchedNum > 0) return true;
    for (int n = 1; n <= kTimerCount; ++n)
        if (n != exceptTimer && Timers[n - 1]) return true;
    for (std::uint16_t c : Counters)
        if (c) return true;
    return false;
}

void CancelSched() {
    bool ints = DisableInts();
    SchedNum = 0;
    SchedDue = 0;
    RestoreInts(ints);
}

void TIM_Handler() {
    TimerTick = TimerTick + 1;
    if (SchedNum != 0 && TimerTick >= SchedDue) {
        Post(EVT_SCHED, 0, SchedCtl[0]);
        --SchedNum;
        if (SchedNum != 0) {
            std::memmove(SchedList, SchedList + 1, SchedNum * sizeof SchedList[0]);
            std::memmove(SchedCtl, SchedCtl + 1, SchedNum * sizeof SchedCtl[0]);
            SchedDue = SchedList[0];
        }
    }
    for (int n = kTimerCount; n >= 1; --n) {
        if (Timers[n - 1] != 0 && --Timers[n - 1] == 0)
            Post(EVT_TIMER, static_cast<std::uint16_t>(n), TimerCtl[n - 1]);
    }
    for (int n = kCounterCount; n >= 1; --n) {
        if (CounterInit[n - 1] != 0 && --Counters[n - 1] == 0) {
            Post(EVT_COUNTER, static_cast<std::uint16_t>(n), CounterCtl[n - 1]);
            Counters[n - 1] = CounterInit[n - 1];
        }
    }
    XLDoTimer();
    if (Joypad == 2) joy_int();
}

int InitEvents() {
    EquipFlg = 0;
    TimerTick = 0;
    EventTop = EventBtm = 0;
    std::memset(EventQ, 0, sizeof EventQ);
    SysEvtMask = kDefaultEvtMask;
    std::memset(Timers, 0, sizeof Timers);
    std::memset(TimerCtl, 0, sizeof TimerCtl);
    std::memset(Counters, 0, sizeof Counters);
    std::memset(CounterInit, 0, sizeof CounterInit);
    std::memset(CounterCtl, 0, sizeof CounterCtl);
    std::memset(SchedList, 0, sizeof SchedList);
    std::memset(SchedCtl, 0, sizeof SchedCtl);
    SchedNum = 0;
    SchedDue = 0;
    JoyCountdown = kJoyPollTicks;
    EvtMods = 0;
    vpc::biosSetTypematic(0, 0);  // INT 16h AX=0305h BX=0: 250 ms, 30 a second
    std::memset(KeyState, 0, sizeof KeyState);
    bool ints = DisableInts();
    OldKeyVector = vpc::setKeyboardHandler(key_int);
    RestoreInts(ints);
    InitMouse();
    return 1;
}

void KillEvents() {
    if (EquipFlg & 1) vpc::mouse().softwareReset(nullptr);
    if (OldKeyVector) {
        bool ints = DisableInts();
        vpc::setKeyboardHandler(OldKeyVector);
        OldKeyVector = nullptr;
        RestoreInts(ints);
    }
}

int TIM_Init() {
    sosTIMERInitSystem(0, 0);
    WORD err = sosTIMERRegisterEvent(kTickRateHz, TIM_Handler, &tHandle);
    if (err) {
        TIM_UnInit();
        return err;
    }
    return 0;
}

int TIM_UnInit() {
    if (tHandle != 0xFFFF) sosTIMERRemoveEvent(tHandle);
    tHandle = 0xFFFF;
    return sosTIMERUnInitSystem(0);
}
