// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard and its controller, as the program sees them:
//
//   port 0x60  read: the last byte the keyboard sent (set-1 make/break codes,
//              0xE0 before the codes of the grey keys)
//   port 0x61  system control port B; a program acknowledges a byte by
//              writing it with bit 7 set and then its previous value
//   IRQ 1      one interrupt per byte, delivered by calling the handler in
//              interrupt vector 9 (setHandler), at interrupt time
//
// The keyboard repeats the make code of the last key pressed while it is
// held (typematic), in virtual time, at the delay and rate the BIOS set.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/input/scan_keys.h"
#include "platform/machine/device.h"
#include "platform/machine/scheduler.h"

namespace vpc {

class Machine;

using InterruptHandler = void (*)();

inline constexpr std::uint16_t kKeyboardDataPort = 0x60;
inline constexpr std::uint16_t kSystemControlPortB = 0x61;
inline constexpr std::uint8_t kPortBKeyboardAck = 0x80;

// Typematic setting in the BIOS's codes (INT 16h AX=0305h: BH delay, BL rate).
struct Typematic {
    std::uint8_t delayCode = 1;  // 0..3: 250, 500, 750, 1000 ms
    std::uint8_t rateCode = 11;  // 0..31: 30.0 down to 2.0 characters a second

    Nanos delay() const;
    Nanos repeatTime(std::int64_t k) const;  // time of the k-th repeat after the delay
};

class KeyboardController : public Device {
  public:
    explicit KeyboardController(Machine &m);
    ~KeyboardController() override;

    // Interrupt vector 9. Returns the handler it replaces. The vector starts
    // with the BIOS's own keyboard handler (bios_keyboard.h).
    InterruptHandler setHandler(InterruptHandler h);
    InterruptHandler handler() const { return handler_; }

    // The host's side: a key goes down or up.
    void pressKey(ScanKey k);
    void releaseKey(ScanKey k);
    bool isDown(ScanKey k) const { return down_[index(k)]; }
    // Bytes still to come without the host: a key held that repeats, bytes
    // not yet raised.
    bool moreToCome() const { return repeating_.has_value() || !pending_.empty(); }

    void setTypematic(Typematic t) { typematic_ = t; }
    const Typematic &typematic() const { return typematic_; }

    // Port B as last written (the PC speaker gate lives in its low bits).
    std::uint8_t portB() const { return portB_; }
    // Acknowledgements seen on port B (bit 7 raised and dropped again).
    std::uint64_t acknowledgements() const { return acks_; }

  private:
    static std::size_t index(ScanKey k) { return (k.code & 0x7F) | (k.extended ? 0x80 : 0); }
    void send(ScanKey k, bool release);
    bool fakeShifts(ScanKey k) const;
    void sendFakeShifts(bool release);
    void deliver();
    void scheduleRepeat();

    Machine &m_;
    InterruptHandler handler_;
    std::deque<std::uint8_t> pending_;  // bytes not yet raised as IRQ 1
    std::uint8_t data_ = 0;
    std::uint8_t portB_ = 0;
    std::uint64_t acks_ = 0;
    std::array<bool, 256> down_{};
    Typematic typematic_;
    std::optional<ScanKey> repeating_;
    Nanos repeatStart_ = 0;
    std::int64_t repeats_ = 0;
    Scheduler::Id repeatId_ = 0;
    Scheduler::Id deliverId_ = 0;
};

KeyboardController &keyboard();

// Interrupt vector 9 of the current machine: installs `h`, returns the old one.
inline InterruptHandler setKeyboardHandler(InterruptHandler h) {
    return keyboard().setHandler(h);
}

// A key or a combination ("Ctrl+Esc") on the current machine's keyboard:
// pressed in order, released in reverse. False for an unknown name.
bool pressKeys(std::string_view combination);
bool releaseKeys(std::string_view combination);

}  // namespace vpc
