// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as the keyboard names them: a set-1 scan code and whether the key is
// one of the grey (extended) keys that the keyboard announces with 0xE0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vpc {

struct ScanKey {
    std::uint8_t code = 0;  // set-1 make code, 0x01..0x7F
    bool extended = false;  // sent with the 0xE0 prefix

    friend bool operator==(const ScanKey &, const ScanKey &) = default;
};

inline constexpr std::uint8_t kScanExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kScanBreakBit = 0x80;

// Set-1 codes the game code and the host refer to by name.
namespace scan {
inline constexpr ScanKey kEsc{0x01}, kBackspace{0x0E}, kTab{0x0F}, kEnter{0x1C}, kCtrl{0x1D},
    kLShift{0x2A}, kRShift{0x36}, kAlt{0x38}, kSpace{0x39}, kCapsLock{0x3A}, kHome{0x47}, kUp{0x48},
    kPgUp{0x49}, kKpMinus{0x4A}, kLeft{0x4B}, kKp5{0x4C}, kRight{0x4D}, kKpPlus{0x4E}, kEnd{0x4F},
    kDown{0x50}, kPgDn{0x51}, kIns{0x52}, kDel{0x53};
inline constexpr ScanKey kGreyUp{0x48, true}, kGreyDown{0x50, true}, kGreyLeft{0x4B, true},
    kGreyRight{0x4D, true}, kGreyEnter{0x1C, true};
}  // namespace scan

// The key called `name` (Esc, Enter, GreyLeft, F1, A, 7, ...; case-insensitive).
std::optional<ScanKey> scanKeyByName(std::string_view name);
// A key or a combination of keys joined by '+' ("Ctrl+Esc"), in pressing order.
std::optional<std::vector<ScanKey>> scanKeysByName(std::string_view combination);
// The key that types character `c` on a US keyboard, and whether Shift is
// held for it; nothing for a character no key types.
struct TypedChar {
    ScanKey key;
    bool shift = false;
};
std::optional<TypedChar> scanKeyForChar(char c);
// Every key name scanKeyByName knows, for messages and documentation.
std::vector<std::string_view> scanKeyNames();

}  // namespace vpc
