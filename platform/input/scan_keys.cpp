// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/scan_keys.h"

#include <array>
#include <cctype>
#include <string>

namespace vpc {
namespace {

struct NamedKey {
    std::string_view name;
    ScanKey key;
};

// Set-1 make codes of the keys the host and the input script can press.
constexpr std::array kNamedKeys{
    NamedKey{"Esc", {0x01}},
    NamedKey{"Enter", {0x1C}},
    NamedKey{"Space", {0x39}},
    NamedKey{"Backspace", {0x0E}},
    NamedKey{"Tab", {0x0F}},
    NamedKey{"Up", {0x48}},
    NamedKey{"Down", {0x50}},
    NamedKey{"Left", {0x4B}},
    NamedKey{"Right", {0x4D}},
    NamedKey{"Home", {0x47}},
    NamedKey{"End", {0x4F}},
    NamedKey{"PgUp", {0x49}},
    NamedKey{"PgDn", {0x51}},
    NamedKey{"Ins", {0x52}},
    NamedKey{"Del", {0x53}},
    NamedKey{"Kp5", {0x4C}},
    NamedKey{"KpMinus", {0x4A}},
    NamedKey{"KpPlus", {0x4E}},
    NamedKey{"GreyUp", {0x48, true}},
    NamedKey{"GreyDown", {0x50, true}},
    NamedKey{"GreyLeft", {0x4B, true}},
    NamedKey{"GreyRight", {0x4D, true}},
    NamedKey{"GreyHome", {0x47, true}},
    NamedKey{"GreyEnd", {0x4F, true}},
    NamedKey{"GreyPgUp", {0x49, true}},
    NamedKey{"GreyPgDn", {0x51, true}},
    NamedKey{"GreyIns", {0x52, true}},
    NamedKey{"GreyDel", {0x53, true}},
    NamedKey{"GreyEnter", {0x1C, true}},
    NamedKey{"LShift", {0x2A}},
    NamedKey{"RShift", {0x36}},
    NamedKey{"Ctrl", {0x1D}},
    NamedKey{"Alt", {0x38}},
    NamedKey{"CapsLock", {0x3A}},
    NamedKey{"F1", {0x3B}},
    NamedKey{"F2", {0x3C}},
    NamedKey{"F3", {0x3D}},
    NamedKey{"F4", {0x3E}},
    NamedKey{"F5", {0x3F}},
    NamedKey{"F6", {0x40}},
    NamedKey{"F7", {0x41}},
    NamedKey{"F8", {0x42}},
    NamedKey{"F9", {0x43}},
    NamedKey{"F10", {0x44}},
    NamedKey{"F11", {0x57}},
    NamedKey{"F12", {0x58}},
    NamedKey{"A", {0x1E}},
    NamedKey{"B", {0x30}},
    NamedKey{"C", {0x2E}},
    NamedKey{"D", {0x20}},
    NamedKey{"E", {0x12}},
    NamedKey{"F", {0x21}},
    NamedKey{"G", {0x22}},
    NamedKey{"H", {0x23}},
    NamedKey{"I", {0x17}},
    NamedKey{"J", {0x24}},
    NamedKey{"K", {0x25}},
    NamedKey{"L", {0x26}},
    NamedKey{"M", {0x32}},
    NamedKey{"N", {0x31}},
    NamedKey{"O", {0x18}},
    NamedKey{"P", {0x19}},
    NamedKey{"Q", {0x10}},
    NamedKey{"R", {0x13}},
    NamedKey{"S", {0x1F}},
    NamedKey{"T", {0x14}},
    NamedKey{"U", {0x16}},
    NamedKey{"V", {0x2F}},
    NamedKey{"W", {0x11}},
    NamedKey{"X", {0x2D}},
    NamedKey{"Y", {0x15}},
    NamedKey{"Z", {0x2C}},
    NamedKey{"1", {0x02}},
    NamedKey{"2", {0x03}},
    NamedKey{"3", {0x04}},
    NamedKey{"4", {0x05}},
    NamedKey{"5", {0x06}},
    NamedKey{"6", {0x07}},
    NamedKey{"7", {0x08}},
    NamedKey{"8", {0x09}},
    NamedKey{"9", {0x0A}},
    NamedKey{"0", {0x0B}},
    NamedKey{"Minus", {0x0C}},
    NamedKey{"Equals", {0x0D}},
    NamedKey{"LBracket", {0x1A}},
    NamedKey{"RBracket", {0x1B}},
    NamedKey{"Semicolon", {0x27}},
    NamedKey{"Quote", {0x28}},
    NamedKey{"Backquote", {0x29}},
    NamedKey{"Backslash", {0x2B}},
    NamedKey{"Comma", {0x33}},
    NamedKey{"Period", {0x34}},
    NamedKey{"Slash", {0x35}},
    NamedKey{"Kp0", {0x52}},
    NamedKey{"Kp1", {0x4F}},
    NamedKey{"Kp2", {0x50}},
    NamedKey{"Kp3", {0x51}},
    NamedKey{"Kp4", {0x4B}},
    NamedKey{"Kp6", {0x4D}},
    NamedKey{"Kp7", {0x47}},
    NamedKey{"Kp8", {0x48}},
    NamedKey{"Kp9", {0x49}},
    NamedKey{"KpPeriod", {0x53}},
    NamedKey{"KpStar", {0x37}},
    NamedKey{"KpSlash", {0x35, true}},
    NamedKey{"KpEnter", {0x1C, true}},
    NamedKey{"NumLock", {0x45}},
    NamedKey{"ScrollLock", {0x46}},
    NamedKey{"RCtrl", {0x1D, true}},
    NamedKey{"RAlt", {0x38, true}},
};

// The characters of a US keyboard: the unshifted and the shifted character
// of each key that types one.
struct CharKey {
    char plain, shifted;
    std::uint8_t code;
};
constexpr std::array kCharKeys{
    CharKey{'1', '!', 0x02},  CharKey{'2', '@', 0x03},  CharKey{'3', '#', 0x04},
    CharKey{'4', '$', 0x05},  CharKey{'5', '%', 0x06},  CharKey{'6', '^', 0x07},
    CharKey{'7', '&', 0x08},  CharKey{'8', '*', 0x09},  CharKey{'9', '(', 0x0A},
    CharKey{'0', ')', 0x0B},  CharKey{'-', '_', 0x0C},  CharKey{'=', '+', 0x0D},
    CharKey{'q', 'Q', 0x10},  CharKey{'w', 'W', 0x11},  CharKey{'e', 'E', 0x12},
    CharKey{'r', 'R', 0x13},  CharKey{'t', 'T', 0x14},  CharKey{'y', 'Y', 0x15},
    CharKey{'u', 'U', 0x16},  CharKey{'i', 'I', 0x17},  CharKey{'o', 'O', 0x18},
    CharKey{'p', 'P', 0x19},  CharKey{'[', '{', 0x1A},  CharKey{']', '}', 0x1B},
    CharKey{'a', 'A', 0x1E},  CharKey{'s', 'S', 0x1F},  CharKey{'d', 'D', 0x20},
    CharKey{'f', 'F', 0x21},  CharKey{'g', 'G', 0x22},  CharKey{'h', 'H', 0x23},
    CharKey{'j', 'J', 0x24},  CharKey{'k', 'K', 0x25},  CharKey{'l', 'L', 0x26},
    CharKey{';', ':', 0x27},  CharKey{'\'', '"', 0x28}, CharKey{'`', '~', 0x29},
    CharKey{'\\', '|', 0x2B}, CharKey{'z', 'Z', 0x2C},  CharKey{'x', 'X', 0x2D},
    CharKey{'c', 'C', 0x2E},  CharKey{'v', 'V', 0x2F},  CharKey{'b', 'B', 0x30},
    CharKey{'n', 'N', 0x31},  CharKey{'m', 'M', 0x32},  CharKey{',', '<', 0x33},
    CharKey{'.', '>', 0x34},  CharKey{'/', '?', 0x35},  CharKey{' ', ' ', 0x39},
};

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::optional<ScanKey> scanKeyByName(std::string_view name) {
    for (const auto &k : kNamedKeys)
        if (sameName(k.name, name)) return k.key;
    return std::nullopt;
}

std::optional<std::vector<ScanKey>> scanKeysByName(std::string_view combination) {
    std::vector<ScanKey> keys;
    std::size_t start = 0;
    for (;;) {
        std::size_t plus = combination.find('+', start);
        std::string_view part = combination.substr(
            start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        auto k = scanKeyByName(part);
        if (!k) return std::nullopt;
        keys.push_back(*k);
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return keys;
}

std::optional<TypedChar> scanKeyForChar(char c) {
    for (const auto &k : kCharKeys) {
        if (k.plain == c) return TypedChar{{k.code}, false};
        if (k.shifted == c) return TypedChar{{k.code}, true};
    }
    return std::nullopt;
}

std::vector<std::string_view> scanKeyNames() {
    std::vector<std::string_view> names;
    for (const auto &k : kNamedKeys) names.push_back(k.name);
    return names;
}

}  // namespace vpc
