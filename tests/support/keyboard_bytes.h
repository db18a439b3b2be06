// SPDX-License-Identifier: GPL-3.0-or-later
// What a program's IRQ 1 handler sees on port 0x60, for tests of the bytes
// keys send. Header only: this folder holds no test executable of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"

namespace testsupport {

inline std::vector<std::uint8_t> &keyboardBytes() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

// An IRQ 1 handler that keeps each byte and acknowledges it as a program's would.
inline void recordKeyboardByte() {
    keyboardBytes().push_back(vpc::inp(vpc::kKeyboardDataPort));
    const std::uint8_t b = vpc::inp(vpc::kSystemControlPortB);
    vpc::outp(vpc::kSystemControlPortB, b | vpc::kPortBKeyboardAck);
    vpc::outp(vpc::kSystemControlPortB, b);
}

}  // namespace testsupport
