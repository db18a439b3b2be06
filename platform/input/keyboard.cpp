// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/keyboard.h"

#include "platform/input/bios_keyboard.h"
#include "platform/machine/machine.h"

namespace vpc {

Nanos Typematic::delay() const {
    return (delayCode & 3) * 250 * kNanosPerMilli + 250 * kNanosPerMilli;
}

// The 8042's repeat period is (8 + A) * 2^B units of 1/240 s, A and B the low
// three and the next two bits of the rate code: code 0 gives 1/30 s.
Nanos Typematic::repeatTime(std::int64_t k) const {
    std::int64_t units = (8 + (rateCode & 7)) << ((rateCode >> 3) & 3);
    std::int64_t n = k * units;
    return n / 240 * kNanosPerSecond + (n % 240) * kNanosPerSecond / 240;
}

KeyboardController::KeyboardController(Machine &m) : m_(m), handler_(biosKeyboardInterrupt) {
    m_.ports().map(
        kKeyboardDataPort, kKeyboardDataPort, [this](std::uint16_t) { return data_; },
        [](std::uint16_t, std::uint8_t) {});
    m_.ports().map(
        kSystemControlPortB, kSystemControlPortB, [this](std::uint16_t) { return portB_; },
        [this](std::uint16_t, std::uint8_t v) {
            if ((portB_ & kPortBKeyboardAck) && !(v & kPortBKeyboardAck)) ++acks_;
            portB_ = v;
        });
}

KeyboardController::~KeyboardController() {
    m_.events().cancel(repeatId_);
    m_.events().cancel(deliverId_);
}

InterruptHandler KeyboardController::setHandler(InterruptHandler h) {
    InterruptHandler old = handler_;
    handler_ = h;
    return old;
}

void KeyboardController::send(ScanKey k, bool release) {
    if (k.extended) pending_.push_back(kScanExtendedPrefix);
    pending_.push_back(static_cast<std::uint8_t>((k.code & 0x7F) | (release ? kScanBreakBit : 0)));
    if (!m_.events().active(deliverId_))
        deliverId_ = m_.events().addAt(m_.now(), [this] { deliver(); });
}

// The grey cursor block shares its codes with the keypad. With Num Lock off,
// the keyboard takes a held Shift back around such a key so that the system
// sees an unshifted key: 0xE0 + Shift break before the first make, 0xE0 +
// Shift make after the break.
bool KeyboardController::fakeShifts(ScanKey k) const {
    return k.extended && k.code >= 0x47 && k.code <= 0x53 && k.code != 0x4A && k.code != 0x4C &&
           k.code != 0x4E;
}

void KeyboardController::sendFakeShifts(bool release) {
    for (ScanKey shift : {scan::kLShift, scan::kRShift})
        if (down_[index(shift)]) send({shift.code, true}, release);
}

// One IRQ 1 per byte: the byte is latched in port 0x60 and the handler in
// vector 9 runs. Bytes queued meanwhile (a handler may run the clock) follow.
void KeyboardController::deliver() {
    while (!pending_.empty()) {
        data_ = pending_.front();
        pending_.pop_front();
        if (handler_) handler_();
    }
}

void KeyboardController::pressKey(ScanKey k) {
    if (fakeShifts(k)) sendFakeShifts(true);
    down_[index(k)] = true;
    send(k, false);
    // The keyboard repeats the last key pressed, starting over on each press.
    m_.events().cancel(repeatId_);
    repeating_ = k;
    repeatStart_ = m_.now() + typematic_.delay();
    repeats_ = 0;
    scheduleRepeat();
}

void KeyboardController::releaseKey(ScanKey k) {
    if (!down_[index(k)]) return;
    down_[index(k)] = false;
    send(k, true);
    if (fakeShifts(k)) sendFakeShifts(false);
    if (repeating_ && *repeating_ == k) {
        m_.events().cancel(repeatId_);
        repeating_.reset();
    }
}

void KeyboardController::scheduleRepeat() {
    repeatId_ = m_.events().addAt(repeatStart_ + typematic_.repeatTime(repeats_), [this] {
        if (!repeating_) return;
        send(*repeating_, false);
        ++repeats_;
        scheduleRepeat();
    });
}

KeyboardController &keyboard() {
    return pc().device<KeyboardController>();
}

bool pressKeys(std::string_view combination) {
    auto keys = scanKeysByName(combination);
    if (!keys) return false;
    for (const auto &k : *keys) keyboard().pressKey(k);
    return true;
}

bool releaseKeys(std::string_view combination) {
    auto keys = scanKeysByName(combination);
    if (!keys) return false;
    for (auto it = keys->rbegin(); it != keys->rend(); ++it) keyboard().releaseKey(*it);
    return true;
}

}  // namespace vpc
