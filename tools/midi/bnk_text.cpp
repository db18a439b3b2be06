// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/midi/bnk_text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/machine/atomic_file.h"

namespace qvxtool {
namespace {

std::string trim(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

struct Field {
    const char *key;
    std::uint8_t vpc::BnkOperator::*member;
    int max;
};
constexpr Field kFields[] = {
    {"ksl", &vpc::BnkOperator::ksl, 3},     {"mult", &vpc::BnkOperator::multiple, 15},
    {"fb", &vpc::BnkOperator::feedback, 7}, {"ar", &vpc::BnkOperator::attack, 15},
    {"dr", &vpc::BnkOperator::decay, 15},   {"sl", &vpc::BnkOperator::sustain, 15},
    {"rr", &vpc::BnkOperator::release, 15}, {"tl", &vpc::BnkOperator::level, 63},
    {"eg", &vpc::BnkOperator::eg, 1},       {"ksr", &vpc::BnkOperator::ksr, 1},
    {"am", &vpc::BnkOperator::am, 1},       {"vib", &vpc::BnkOperator::vib, 1},
    {"fm", &vpc::BnkOperator::fm, 1},
};

bool parseNumber(const std::string &s, int max, int &out) {
    if (s.empty() || s.size() > 3) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

bool parseOperator(const std::string &value, vpc::BnkOperator &op, std::uint8_t &wave,
                   std::string &error) {
    std::istringstream in(value);
    std::string key, num;
    while (in >> key) {
        if (!(in >> num)) {
            error = "'" + key + "' has no value";
            return false;
        }
        int v = 0;
        if (key == "wave") {
            if (!parseNumber(num, 3, v)) {
                error = "wave must be 0..3, not '" + num + "'";
                return false;
            }
            wave = static_cast<std::uint8_t>(v);
            continue;
        }
        const Field *f = nullptr;
        for (const auto &k : kFields)
            if (key == k.key) f = &k;
        if (!f) {
            error = "unknown operator field '" + key + "'";
            return false;
        }
        if (!parseNumber(num, f->max, v)) {
            error = key + " must be 0.." + std::to_string(f->max) + ", not '" + num + "'";
            return false;
        }
        op.*(f->member) = static_cast<std::uint8_t>(v);
    }
    return true;
}

std::string operatorText(const vpc::BnkOperator &op, std::uint8_t wave, bool modulator) {
    std::string s;
    for (const auto &k : kFields) {
        if (!modulator &&
            (k.member == &vpc::BnkOperator::feedback || k.member == &vpc::BnkOperator::fm))
            continue;
        s += std::string(s.empty() ? "" : " ") + k.key + " " + std::to_string(op.*(k.member));
    }
    return s + " wave " + std::to_string(wave);
}

}  // namespace

bool parseBnkText(std::string_view text, vpc::BnkBank &bank, std::string &error) {
    bank = {};
    int lineNo = 0;
    vpc::BnkInstrument *ins = nullptr;
    auto fail = [&](const std::string &what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("an instrument name is written [NAME]");
            std::string name = trim(std::string_view(line).substr(1, line.size() - 2));
            if (name.empty() || name.size() > 8)
                return fail("instrument names have 1 to 8 characters");
            if (bank.instruments.size() >= 0xFFFF) return fail("too many instruments");
            bank.instruments.emplace_back();
            ins = &bank.instruments.back();
            ins->name = name;
            continue;
        }
        if (!ins) return fail("expected an instrument name [NAME] first");
        if (line == "unused") {
            ins->used = false;
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected KEY = VALUE");
        std::string key = trim(std::string_view(line).substr(0, eq));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        int v = 0;
        std::string why;
        if (key == "mode" || key == "voice") {
            if (!parseNumber(value, key == "mode" ? 1 : 127, v))
                return fail(key + (key == "mode" ? " must be 0 or 1" : " must be 0..127"));
            (key == "mode" ? ins->mode : ins->voice) = static_cast<std::uint8_t>(v);
        } else if (key == "mod") {
            if (!parseOperator(value, ins->mod, ins->modWave, why)) return fail(why);
        } else if (key == "car") {
            if (!parseOperator(value, ins->car, ins->carWave, why)) return fail(why);
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    if (bank.instruments.empty()) {
        error = "the bank has no instruments";
        return false;
    }
    return true;
}

std::string bnkToText(const vpc::BnkBank &bank) {
    std::string s = "# AdLib instrument bank, version " + std::to_string(bank.versionMajor) + "." +
                    std::to_string(bank.versionMinor) + ", " +
                    std::to_string(bank.instruments.size()) + " instruments\n";
    int n = 0;
    for (const auto &ins : bank.instruments) {
        s += "\n[" + ins.name + "]  # " + std::to_string(n++) + "\n";
        if (!ins.used) s += "unused\n";
        if (ins.mode) s += "mode = " + std::to_string(ins.mode) + "\n";
        if (ins.voice) s += "voice = " + std::to_string(ins.voice) + "\n";
        s += "mod = " + operatorText(ins.mod, ins.modWave, true) + "\n";
        s += "car = " + operatorText(ins.car, ins.carWave, false) + "\n";
    }
    return s;
}

namespace {
bool readFile(const char *path, std::vector<std::uint8_t> &out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return true;
}
}  // namespace

int bnkCommand(int argc, char **argv) {
    std::string sub = argc > 1 ? argv[1] : "";
    if (sub == "make" && argc == 4) {
        std::vector<std::uint8_t> src;
        if (!readFile(argv[2], src)) {
            std::fprintf(stderr, "qvxtool bnk: %s: cannot read (%s)\n", argv[2],
                         std::strerror(errno));
            return 1;
        }
        vpc::BnkBank bank;
        std::string err;
        if (!parseBnkText({reinterpret_cast<const char *>(src.data()), src.size()}, bank, err)) {
            if (err.rfind("line ", 0) == 0) err = err.substr(5);  // FILE:LINE: what
            std::fprintf(stderr, "qvxtool bnk: %s%s%s\n", argv[2],
                         std::isdigit(static_cast<unsigned char>(err[0])) ? ":" : ": ",
                         err.c_str());
            return 1;
        }
        auto bytes = vpc::writeBnk(bank);
        if (int e = vpc::writeFileAtomically(argv[3], bytes)) {
            std::fprintf(stderr, "qvxtool bnk: %s: cannot write (%s)\n", argv[3], std::strerror(e));
            return 1;
        }
        return 0;
    }
    if (sub == "dump" && argc == 3) {
        std::vector<std::uint8_t> data;
        if (!readFile(argv[2], data)) {
            std::fprintf(stderr, "qvxtool bnk: %s: cannot read (%s)\n", argv[2],
                         std::strerror(errno));
            return 1;
        }
        vpc::BnkBank bank;
        std::string err;
        if (!vpc::parseBnk(data, bank, err)) {
            std::fprintf(stderr, "qvxtool bnk: %s: %s\n", argv[2], err.c_str());
            return 1;
        }
        std::fputs(bnkToText(bank).c_str(), stdout);
        return 0;
    }
    std::fputs(
        "usage: qvxtool bnk make SOURCE.txt OUT.bnk\n"
        "       qvxtool bnk dump IN.bnk\n",
        stderr);
    return 2;
}

}  // namespace qvxtool
