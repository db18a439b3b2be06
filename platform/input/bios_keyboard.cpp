// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/bios_keyboard.h"

#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

constexpr std::uint8_t kPicCommandPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

// ASCII of the set-1 codes 0x00..0x39, without and with Shift (0: none).
constexpr char kPlain[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
static_assert(sizeof(kPlain) == 0x3A + 1 && sizeof(kShifted) == 0x3A + 1);

// Keypad 0x47..0x53 with Num Lock on.
constexpr char kKeypadDigits[] = "789-456+1230.";

bool isLetter(std::uint8_t code) {
    char c = kPlain[code];
    return c >= 'a' && c <= 'z';
}

// The BIOS's key word for a make code, given the shift state; 0 for none.
std::uint16_t translate(std::uint8_t code, bool extended, std::uint8_t shift) {
    const bool sh = shift & (kShiftLeft | kShiftRight);
    const bool ctrl = shift & kShiftCtrl;
    const bool alt = shift & kShiftAlt;
    auto word = [](unsigned scanCode, unsigned ascii) {
        return static_cast<std::uint16_t>((scanCode << 8) | (ascii & 0xFF));
    };
    if (extended) {
        // Grey keys: the enhanced services mark them with ASCII 0xE0.
        if (code == 0x1C) return word(0xE0, ctrl ? 0x0A : 0x0D);
        if (code == 0x35) return word(0xE0, '/');
        if (code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4C && code != 0x4E)
            return word(code, 0xE0);
        return 0;
    }
    if (code >= 0x3B && code <= 0x44) {  // F1..F10
        unsigned base = alt ? 0x68 : ctrl ? 0x5E : sh ? 0x54 : 0x3B;
        return word(base + (code - 0x3B), 0);
    }
    if (code == 0x57 || code == 0x58) {  // F11, F12 (enhanced services only)
        unsigned base = alt ? 0x8B : ctrl ? 0x89 : sh ? 0x87 : 0x85;
        return word(base + (code - 0x57), 0);
    }
    if (code >= 0x47 && code <= 0x53) {
        if (code == 0x4A) return word(code, '-');
        if (code == 0x4E) return word(code, '+');
        const bool numLock = shift & kShiftNumLock;
        if (numLock != sh) return word(code, kKeypadDigits[code - 0x47]);
        return word(code, 0);
    }
    if (code >= sizeof(kPlain) - 1) return 0;
    char plain = kPlain[code];
    if (plain == 0) return 0;  // shifts and locks
    if (alt) return word(code, 0);
    if (ctrl) {
        if (isLetter(code)) return word(code, plain - 'a' + 1);
        if (code == 0x1C) return word(code, 0x0A);
        if (code == 0x0E) return word(code, 0x7F);
        if (code == 0x01) return word(code, 0x1B);
        if (code == 0x1A) return word(code, 0x1B);
        if (code == 0x1B) return word(code, 0x1D);
        if (code == 0x2B) return word(code, 0x1C);
        if (code == 0x39) return word(code, ' ');
        return 0;
    }
    bool upper = sh;
    if (isLetter(code) && (shift & kShiftCapsLock)) upper = !upper;
    if (code == 0x0F) return sh ? word(code, 0) : word(code, '\t');
    return word(code, upper ? kShifted[code] : plain);
}

}  // namespace

void BiosKeyboard::scanCode(std::uint8_t byte) {
    if (byte == kScanExtendedPrefix) {
        extended_ = true;
        return;
    }
    const bool extended = extended_;
    extended_ = false;
    const bool release = byte & kScanBreakBit;
    const std::uint8_t code = byte & 0x7F;
    auto hold = [&](std::uint8_t bit) { shift_ = release ? (shift_ & ~bit) : (shift_ | bit); };
    switch (code) {
        case 0x2A:
            // A grey key's own 0xE0 0x2A/0xAA is a fake shift, not the key.
            if (!extended) hold(kShiftLeft);
            return;
        case 0x36:
            if (!extended) hold(kShiftRight);
            return;
        case 0x1D:
            hold(kShiftCtrl);
            return;
        case 0x38:
            hold(kShiftAlt);
            return;
        case 0x3A:
            if (!release) shift_ ^= kShiftCapsLock;
            return;
        case 0x45:
            if (!release) shift_ ^= kShiftNumLock;
            return;
        case 0x46:
            if (!release && !extended) shift_ ^= kShiftScrollLock;
            return;
        default:
            break;
    }
    if (release) return;
    if (code == 0x52 && !(shift_ & (kShiftLeft | kShiftRight))) shift_ ^= kShiftInsert;
    if (std::uint16_t key = translate(code, extended, shift_)) store(key);
}

void BiosKeyboard::store(std::uint16_t key) {
    std::size_t next = (tail_ + 1) % kTypeAheadSlots;
    if (next == head_) return;  // full: the BIOS beeps and drops the key
    ring_[tail_] = key;
    tail_ = next;
}

void BiosKeyboard::dropEnhancedOnly() {
    while (head_ != tail_) {
        std::uint8_t scanCode = ring_[head_] >> 8;
        if (scanCode < 0x85 || scanCode > 0x8C) return;
        head_ = (head_ + 1) % kTypeAheadSlots;
    }
}

// The standard services report grey keys as their keypad twins with ASCII 0,
// and grey Enter and grey '/' with the main keys' codes.
static std::uint16_t standardForm(std::uint16_t key) {
    std::uint8_t scanCode = key >> 8, ascii = key & 0xFF;
    if (scanCode == 0xE0)
        return static_cast<std::uint16_t>((ascii == '/' ? 0x35 : 0x1C) << 8 | ascii);
    if (ascii == 0xE0 && scanCode != 0) return static_cast<std::uint16_t>(scanCode << 8);
    return key;
}

std::optional<std::uint16_t> BiosKeyboard::peek(bool enhanced) {
    if (!enhanced) dropEnhancedOnly();
    if (head_ == tail_) return std::nullopt;
    return enhanced ? ring_[head_] : standardForm(ring_[head_]);
}

std::optional<std::uint16_t> BiosKeyboard::take(bool enhanced) {
    auto key = peek(enhanced);
    if (key) head_ = (head_ + 1) % kTypeAheadSlots;
    return key;
}

void biosKeyboardInterrupt() {
    std::uint8_t byte = inp(kKeyboardDataPort);
    std::uint8_t b = inp(kSystemControlPortB);
    outp(kSystemControlPortB, b | kPortBKeyboardAck);
    outp(kSystemControlPortB, b);
    pc().device<BiosKeyboard>().scanCode(byte);
    outp(kPicCommandPort, kEndOfInterrupt);
}

std::uint16_t biosReadKey(bool enhanced) {
    auto &bios = pc().device<BiosKeyboard>();
    pc().device<KeyboardController>();  // the keyboard must exist to be waited for
    for (;;) {
        if (auto key = bios.take(enhanced)) return *key;
        pc().idleForInput();  // nothing but a key ends this wait
    }
}

std::optional<std::uint16_t> biosPeekKey(bool enhanced) {
    return pc().device<BiosKeyboard>().peek(enhanced);
}

std::uint8_t biosShiftFlags() {
    return pc().device<BiosKeyboard>().shiftFlags();
}

void biosSetTypematic(std::uint8_t delayCode, std::uint8_t rateCode) {
    keyboard().setTypematic(
        {static_cast<std::uint8_t>(delayCode & 3), static_cast<std::uint8_t>(rateCode & 31)});
}

void biosFlushKeys() {
    pc().device<BiosKeyboard>().flush();
}

}  // namespace vpc
