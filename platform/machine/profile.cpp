// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/profile.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/machine/text_file.h"

namespace vpc {
namespace {

// One key of the profile: its section, its name, what it expects (for the
// message) and how it is stored. `set` returns false for a bad value.
struct Key {
    const char *section;
    const char *name;
    const char *expects;
    std::function<bool(std::string_view, MachineProfile &)> set;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A decimal number, or hexadecimal with 0x in front.
bool number(std::string_view v, std::uint64_t &out) {
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        v.remove_prefix(2);
        base = 16;
    }
    if (v.empty()) return false;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out, base);
    return ec == std::errc() && p == v.data() + v.size();
}

template <class T>
std::function<bool(std::string_view, MachineProfile &)> inRange(T MachineProfile::*field,
                                                                std::uint64_t lo,
                                                                std::uint64_t hi) {
    return [=](std::string_view v, MachineProfile &p) {
        std::uint64_t n = 0;
        if (!number(v, n) || n < lo || n > hi) return false;
        p.*field = static_cast<T>(n);
        return true;
    };
}

// yes/no, true/false, on/off, 1/0.
bool yesNo(std::string_view v, bool &out) {
    const std::string s = lower(v);
    if (s == "yes" || s == "true" || s == "on" || s == "1")
        out = true;
    else if (s == "no" || s == "false" || s == "off" || s == "0")
        out = false;
    else
        return false;
    return true;
}

std::function<bool(std::string_view, MachineProfile &)> flag(bool MachineProfile::*field) {
    return [=](std::string_view v, MachineProfile &p) { return yesNo(v, p.*field); };
}

// "M.mm": major and minor version, minor as two decimal digits.
bool version(std::string_view v, unsigned &major, unsigned &minor) {
    auto dot = v.find('.');
    if (dot == std::string_view::npos || v.size() - dot - 1 != 2) return false;
    std::uint64_t a = 0, b = 0;
    if (!number(v.substr(0, dot), a) || !number(v.substr(dot + 1), b) || a > 99) return false;
    if (v.substr(0, dot).starts_with("0x") || v.substr(dot + 1).starts_with("0x")) return false;
    major = static_cast<unsigned>(a);
    minor = static_cast<unsigned>(b);
    return true;
}

// An XMS version word: two decimal digits per byte ("3.00" is 0x0300).
std::function<bool(std::string_view, MachineProfile &)> bcdVersion(
    std::uint16_t MachineProfile::*field, unsigned lowestMajor, unsigned highestMajor) {
    return [=](std::string_view v, MachineProfile &p) {
        unsigned a = 0, b = 0;
        if (!version(v, a, b) || a < lowestMajor || a > highestMajor) return false;
        p.*field = static_cast<std::uint16_t>(((a / 10) << 12) | ((a % 10) << 8) | ((b / 10) << 4) |
                                              (b % 10));
        return true;
    };
}

const std::vector<Key> &keys() {
    static const std::vector<Key> k = {
        {"memory", "conventional", "KB from 64 to 640",
         inRange(&MachineProfile::conventionalKB, 64, 640)},
        {"memory", "resident", "KB from 0 to 640", inRange(&MachineProfile::residentKB, 0, 640)},
        {"xms", "present", "yes or no", flag(&MachineProfile::xmsPresent)},
        {"xms", "total", "KB from 0 to 65535", inRange(&MachineProfile::xmsTotalKB, 0, 65535)},
        {"xms", "version", "an XMS version from 2.00 to 3.99 (such as 3.00)",
         bcdVersion(&MachineProfile::xmsVersion, 2, 3)},
        {"xms", "revision", "a version from 0.00 to 99.99 (such as 3.50)",
         bcdVersion(&MachineProfile::xmsRevision, 0, 99)},
        {"dos", "version", "a version such as 6.22",
         [](std::string_view v, MachineProfile &p) {
             unsigned a = 0, b = 0;
             if (!version(v, a, b) || a < 2 || a > 9) return false;
             p.dosMajor = static_cast<std::uint8_t>(a);
             p.dosMinor = static_cast<std::uint8_t>(b);
             return true;
         }},
        {"display", "combination", "a display combination code from 0 to 0xFF",
         inRange(&MachineProfile::displayCombination, 0, 0xFF)},
        {"mpeg", "present", "yes or no", flag(&MachineProfile::mpegCard)},
        {"mpeg", "palette-fix", "yes or no", flag(&MachineProfile::mpegPaletteFix)},
        {"sound", "card", "a device ID from 0 to 0xFFFF",
         inRange(&MachineProfile::soundCardId, 0, 0xFFFF)},
        {"sound", "port", "a port from 0 to 0xFFFF",
         inRange(&MachineProfile::soundCardPort, 0, 0xFFFF)},
        {"sound", "irq", "an IRQ from 0 to 15", inRange(&MachineProfile::soundCardIrq, 0, 15)},
        {"sound", "dma", "a DMA channel from 0 to 7 but 4 (the cascade)",
         [](std::string_view v, MachineProfile &p) {
             return inRange(&MachineProfile::soundCardDma, 0, 7)(v, p) && p.soundCardDma != 4;
         }},
        {"cpu", "type", "8086, 286, 386, 486sx or 486dx",
         [](std::string_view v, MachineProfile &p) {
             const std::string s = lower(v);
             if (s == "8086" || s == "8088") {
                 p.cpuClass = 0;
             } else if (s == "286") {
                 p.cpuClass = 1;
             } else if (s == "386") {
                 p.cpuClass = 2;
             } else if (s == "486sx" || s == "486dx" || s == "486") {
                 p.cpuClass = 3;
                 p.fpu = s == "486sx" ? 0 : 4;
             } else {
                 return false;
             }
             return true;
         }},
        {"cpu", "fpu", "none, 8087, 287, 387 or builtin",
         [](std::string_view v, MachineProfile &p) {
             static const char *const names[] = {"none", "8087", "287", "387", "builtin"};
             const std::string s = lower(v);
             for (std::uint8_t i = 0; i < 5; ++i)
                 if (s == names[i]) {
                     p.fpu = i;
                     return true;
                 }
             return false;
         }},
        {"ems", "present", "yes or no", flag(&MachineProfile::emsPresent)},
        {"ems", "free", "KB from 0 to 32768", inRange(&MachineProfile::emsFreeKB, 0, 32768)},
        {"cdrom", "first", "a drive letter from A to Z",
         [](std::string_view v, MachineProfile &p) {
             if (v.size() != 1 || !std::isalpha(static_cast<unsigned char>(v[0]))) return false;
             p.cdromFirst = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
             return true;
         }},
        {"cdrom", "drives", "a count from 0 to 26", inRange(&MachineProfile::cdromCount, 0, 26)},
        {"cdrom", "speed", "KB per second from 1 to 100000, or 0 for no cost",
         inRange(&MachineProfile::cdromKBps, 0, 100000)},
        {"display", "speed", "KB per second from 1 to 1000000",
         inRange(&MachineProfile::videoKBps, 1, 1000000)},
        {"gameport", "joystick", "host, yes or no",
         [](std::string_view v, MachineProfile &p) {
             bool on = false;
             if (lower(v) == "host")
                 p.joystick = JoystickSetting::FromHost;
             else if (yesNo(v, on))
                 p.joystick = on ? JoystickSetting::Present : JoystickSetting::Absent;
             else
                 return false;
             return true;
         }},
    };
    return k;
}

std::string knownKeys(const std::string &section) {
    std::string out;
    for (const Key &k : keys()) {
        if (section != k.section) continue;
        if (!out.empty()) out += ", ";
        out += k.name;
    }
    return out;
}

}  // namespace

bool parseMachineProfile(std::string_view text, const std::string &name, MachineProfile &out,
                         std::string &error) {
    MachineProfile p = out;
    std::string section;
    int lineNo = 0;
    auto fail = [&](const std::string &what) {
        error = name + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        ++lineNo;
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (auto c = line.find_first_of("#;"); c != std::string_view::npos)
            line = line.substr(0, c);
        line = trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("expected a section name in brackets, such as [memory]");
            section = lower(trim(line.substr(1, line.size() - 2)));
            bool known = false;
            for (const Key &k : keys()) known = known || section == k.section;
            if (!known)
                return fail(
                    "unknown section [" + section +
                    "] (expected memory, xms, dos, display, mpeg, sound, cpu, ems, cdrom or "
                    "gameport)");
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string_view::npos) return fail("expected key = value");
        std::string key = lower(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        std::string sec = section;
        if (auto dot = key.find('.');
            dot != std::string::npos) {  // memory.conventional = ... outside a section
            sec = key.substr(0, dot);
            key = key.substr(dot + 1);
        }
        if (sec.empty()) return fail("key '" + key + "' outside a section (write [section] first)");
        const Key *found = nullptr;
        for (const Key &k : keys())
            if (sec == k.section && key == k.name) found = &k;
        if (!found) {
            std::string known = knownKeys(sec);
            return fail("unknown key '" + key + "' in [" + sec + "]" +
                        (known.empty() ? "" : " (expected " + known + ")"));
        }
        if (!found->set(value, p))
            return fail("'" + key + "' expects " + found->expects + ", got '" + std::string(value) +
                        "'");
    }
    if (p.cdromCount > 0 && p.cdromFirst + p.cdromCount - 1 > 'Z') {
        error = name + ": " + std::to_string(p.cdromCount) + " CD-ROM drives from " + p.cdromFirst +
                ": run past Z:";
        return false;
    }
    if (p.residentKB >= p.conventionalKB) {
        lineNo = 0;
        error = name + ": resident (" + std::to_string(p.residentKB) +
                " KB) must be below conventional (" + std::to_string(p.conventionalKB) + " KB)";
        return false;
    }
    out = p;
    return true;
}

bool loadMachineProfile(const std::string &path, MachineProfile &out, std::string &error) {
    std::string text;
    if (!readTextFile(path, "the machine profile", text, error)) return false;
    return parseMachineProfile(text, path, out, error);
}

}  // namespace vpc
