// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS keyboard: its IRQ 1 handler, the type-ahead buffer it fills, and
// the INT 16h services a program calls.
//
// The handler is what interrupt vector 9 holds until a program installs its
// own; while a program's handler is in place (the player's), nothing reaches
// the type-ahead buffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/machine/device.h"

namespace vpc {

class Machine;

// Shift flags as INT 16h function 02h reports them.
inline constexpr std::uint8_t kShiftRight = 0x01, kShiftLeft = 0x02, kShiftCtrl = 0x04,
                              kShiftAlt = 0x08, kShiftScrollLock = 0x10, kShiftNumLock = 0x20,
                              kShiftCapsLock = 0x40, kShiftInsert = 0x80;

class BiosKeyboard : public Device {
  public:
    explicit BiosKeyboard(Machine &) {}

    // The BIOS ring holds 16 words and keeps one free: 15 keys wait at most.
    static constexpr std::size_t kTypeAheadSlots = 16;

    // One scan code byte from the keyboard, as the IRQ 1 handler sees it.
    void scanCode(std::uint8_t byte);

    // INT 16h 01h/11h: the next key (scan code << 8 | ASCII) without taking it.
    std::optional<std::uint16_t> peek(bool enhanced);
    // INT 16h 00h/10h without the wait: takes the next key, if any.
    std::optional<std::uint16_t> take(bool enhanced);
    std::uint8_t shiftFlags() const { return shift_; }
    void flush() { head_ = tail_ = 0; }

  private:
    void store(std::uint16_t key);
    // Removes keys that a standard (00h/01h) read cannot report.
    void dropEnhancedOnly();

    std::array<std::uint16_t, kTypeAheadSlots> ring_{};
    std::size_t head_ = 0, tail_ = 0;
    std::uint8_t shift_ = 0;
    bool extended_ = false;  // an 0xE0 came before this byte
};

// The handler in interrupt vector 9 at power-on.
void biosKeyboardInterrupt();

// INT 16h services of the current machine.
std::uint16_t biosReadKey(bool enhanced = false);                 // 00h/10h: waits for a key
std::optional<std::uint16_t> biosPeekKey(bool enhanced = false);  // 01h/11h
std::uint8_t biosShiftFlags();                                    // 02h
// 03h, AL=05h: BH = delay code (0..3: 250..1000 ms), BL = rate code (0..31: 30..2 a second).
void biosSetTypematic(std::uint8_t delayCode, std::uint8_t rateCode);
void biosFlushKeys();

}  // namespace vpc
