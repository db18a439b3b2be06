// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/nxl/nxl_source.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace nxltool {

const char *const kCodeNames[8] = {"always", "up",     "down",   "left",
                                   "right",  "select", "cancel", "nokey"};

namespace {

const char *const kActionNames[10] = {"none", "switch", "stop", "clear", "inc",
                                      "dec",  "add5",   "sub5", "add0",  "sub0"};

struct Kind {
    const char *name;
    bool file;                        // a positional first argument
    std::map<std::string, int> keys;  // option -> number of arguments
};

// A picture's options; frames take them too (with fps), for every frame.
std::map<std::string, int> PictureKeys(bool frames) {
    std::map<std::string, int> keys = {{"at", 1},      {"stream", 1}, {"rect", 4},    {"pos", 2},
                                       {"mode", 1},    {"show", 1},   {"palette", 1}, {"fx", 2},
                                       {"nokeys", 0},  {"flags", 1},  {"frame", 1},   {"pad", 1},
                                       {"colours", 1}, {"fit", 0}};
    if (frames) {
        keys.erase("frame");
        keys.erase("pad");
        keys.erase("fx");
        keys["fps"] = 1;
    }
    return keys;
}

const std::vector<Kind> &kinds() {
    static const std::vector<Kind> k = {
        {"screen",
         false,
         {{"width", 1},
          {"height", 1},
          {"depth", 1},
          {"audio", 1},
          {"version", 1},
          {"flags", 1},
          {"frame", 1},
          {"viewmode", 1},
          {"gfxbuf", 1},
          {"buffers", 1},
          {"type", 1},
          {"stream", 1},
          {"size", 1},
          {"time", 1}}},
        {"picture", true, PictureKeys(false)},
        {"frames", true, PictureKeys(true)},
        {"sound", true, {{"from", 1}, {"lead", 1}, {"slice", 1}}},
        {"audio",
         false,
         {{"at", 1},
          {"more", 0},
          {"aflags", 1},
          {"bytes", 1},
          {"frame", 1},
          {"total", 1},
          {"flags", 1},
          {"stream", 1},
          {"pad", 1}}},
        {"effect", true, {{"slice", 1}, {"frame", 1}}},
        {"effect-slice",
         false,
         {{"start", 0},
          {"aflags", 1},
          {"total", 1},
          {"bytes", 1},
          {"frame", 1},
          {"flags", 1},
          {"stream", 1},
          {"at", 1},
          {"pad", 1}}},
        {"input", false, {{"slot", 1}, {"wait", 0}, {"flags", 1}, {"frame", 1}}},
        {"bar",
         false,
         {{"slot", 1},
          {"score", 1},
          {"x", 1},
          {"y", 1},
          {"thick", 1},
          {"unit", 1},
          {"colour", 1},
          {"vertical", 1},
          {"frame", 1},
          {"flags", 1}}},
        {"raw", false, {}},
        {"end", false, {{"frame", 1}}},
        {"stream", true, {}},
    };
    return k;
}

std::vector<std::string> split(const std::string &line) {
    std::vector<std::string> t;
    std::istringstream in(line);
    std::string w;
    while (in >> w) t.push_back(w);
    return t;
}

bool parseHex(const std::vector<std::string> &words, std::size_t from,
              std::vector<std::uint8_t> &out) {
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string &w = words[i];
        if (w.size() % 2) return false;
        for (std::size_t j = 0; j < w.size(); j += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(w[j])) ||
                !std::isxdigit(static_cast<unsigned char>(w[j + 1])))
                return false;
            out.push_back(static_cast<std::uint8_t>(std::stoul(w.substr(j, 2), nullptr, 16)));
        }
    }
    return true;
}

struct Parser {
    const std::string &name;
    int line = 0;
    std::string error;

    bool fail(const std::string &what) {
        error = name + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool byte(const std::vector<std::string> &w, std::size_t i, std::uint8_t &out,
              const char *what) {
        std::uint64_t v;
        if (i >= w.size() || !parseNumber(w[i], 255, v))
            return fail(std::string("expected ") + what + " (0..255)");
        out = static_cast<std::uint8_t>(v);
        return true;
    }

    // on CODE ACTION [ARG] [if score S OP V | if score S OP score V | test T S V] [binding]
    bool entry(const std::vector<std::string> &w, InputEntry &e) {
        e.line = line;
        if (w.size() < 3) return fail("expected 'on CODE ACTION ...'");
        std::size_t i = 1;
        e.code = -1;
        for (int c = 0; c < 8; ++c)
            if (w[i] == kCodeNames[c]) e.code = c;
        std::uint64_t v;
        if (e.code < 0) {
            if (!parseNumber(w[i], 7, v))
                return fail(
                    "expected an input code (always, up, down, left, right, select, cancel, nokey "
                    "or 0..7)");
            e.code = static_cast<int>(v);
        }
        ++i;
        if (w[i] == "action") {
            if (!byte(w, i + 1, e.action, "an action number") || e.action > 15)
                return error.empty() ? fail("expected an action number (0..15)") : false;
            if (!byte(w, i + 2, e.arg, "the action's argument")) return false;
            i += 3;
        } else {
            int a = -1;
            for (int k = 0; k < 10; ++k)
                if (w[i] == kActionNames[k]) a = k;
            if (a < 0)
                return fail(
                    "expected an action (none, switch, stop, clear, inc, dec, add5, sub5, add0, "
                    "sub0, action)");
            e.action = static_cast<std::uint8_t>(a);
            ++i;
            if (a != 0) {
                if (!byte(w, i, e.arg, "the action's argument")) return false;
                ++i;
            }
        }
        while (i < w.size()) {
            const std::string &k = w[i];
            if (k == "if") {
                // if score S OP V  /  if score S OP score V
                if (w.size() < i + 5 || w[i + 1] != "score")
                    return fail("expected 'if score S OP V'");
                if (!byte(w, i + 2, e.score, "a score index")) return false;
                const std::string &op = w[i + 3];
                int base = op == "=" ? 1 : op == ">" ? 2 : op == "<" ? 3 : 0;
                if (!base) return fail("expected a comparison (=, > or <)");
                if (w[i + 4] == "score") {
                    if (!byte(w, i + 5, e.value, "a score index")) return false;
                    e.test = static_cast<std::uint8_t>(base + 3);
                    i += 6;
                } else {
                    if (!byte(w, i + 4, e.value, "a value")) return false;
                    e.test = static_cast<std::uint8_t>(base);
                    i += 5;
                }
            } else if (k == "test") {
                if (!byte(w, i + 1, e.test, "a test number") ||
                    !byte(w, i + 2, e.score, "a score index") ||
                    !byte(w, i + 3, e.value, "a value"))
                    return false;
                i += 4;
            } else if (k == "once") {
                e.binding = 0, ++i;
            } else if (k == "stays") {
                e.binding = 1, ++i;
            } else if (k == "frame") {
                e.binding = 2, ++i;
            } else if (k == "binding") {
                if (!byte(w, i + 1, e.binding, "a binding (0..15)") || e.binding > 15)
                    return error.empty() ? fail("expected a binding (0..15)") : false;
                i += 2;
            } else {
                return fail("unexpected '" + k + "' in an input entry");
            }
        }
        return true;
    }

    bool statement(const std::vector<std::string> &w, Source &out) {
        const Kind *kind = nullptr;
        for (const Kind &k : kinds())
            if (w[0] == k.name) kind = &k;
        if (!kind) return fail("unknown statement '" + w[0] + "'");
        Statement s;
        s.kind = kind->name;
        s.line = line;
        std::size_t i = 1;
        if (kind->file) {
            if (i >= w.size()) return fail("expected a file name or number after '" + w[0] + "'");
            s.file = w[i++];
        }
        if (s.kind == "raw") {
            if (!parseHex(w, 1, s.data)) return fail("expected hexadecimal bytes");
            out.statements.push_back(std::move(s));
            return true;
        }
        while (i < w.size()) {
            auto it = kind->keys.find(w[i]);
            if (it == kind->keys.end()) return fail("unexpected '" + w[i] + "' in " + s.kind);
            if (s.opts.count(w[i])) return fail("'" + w[i] + "' given twice");
            if (i + static_cast<std::size_t>(it->second) >= w.size() + (it->second == 0 ? 1 : 0))
                return fail("'" + w[i] + "' needs " + std::to_string(it->second) + " values");
            std::vector<std::string> args(w.begin() + static_cast<long>(i) + 1,
                                          w.begin() + static_cast<long>(i) + 1 + it->second);
            s.opts[w[i]] = std::move(args);
            i += 1 + static_cast<std::size_t>(it->second);
        }
        out.statements.push_back(std::move(s));
        return true;
    }
};

}  // namespace

const char *actionName(std::uint8_t action) {
    return action < 10 ? kActionNames[action] : nullptr;
}

bool parseNumber(const std::string &s, std::uint64_t max, std::uint64_t &out) {
    if (s.empty() || s.size() > 20) return false;
    int base = 10;
    std::size_t at = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, at = 2;
    std::uint64_t v = 0;
    for (; at < s.size(); ++at) {
        int c = static_cast<unsigned char>(s[at]);
        int d = std::isdigit(c)                    ? c - '0'
                : (base == 16 && std::isxdigit(c)) ? std::tolower(c) - 'a' + 10
                                                   : -1;
        if (d < 0) return false;
        if (v > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    if (v > max) return false;
    out = v;
    return true;
}

std::string parseSource(std::string_view text, const std::string &name, Source &out) {
    Parser p{name, 0, {}};
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string line(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++p.line;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        auto w = split(line);
        if (w.empty()) {
            if (nl == text.size()) break;
            continue;
        }
        if (w[0] == "+") {
            if (out.statements.empty() || !parseHex(w, 1, out.statements.back().data))
                return name + ":" + std::to_string(p.line) +
                       ": expected hexadecimal bytes continuing a statement";
        } else if (w[0] == "on") {
            if (out.statements.empty() || out.statements.back().kind != "input")
                return name + ":" + std::to_string(p.line) +
                       ": 'on' belongs after an 'input' statement";
            InputEntry e;
            if (!p.entry(w, e)) return p.error;
            out.statements.back().entries.push_back(e);
        } else if (!p.statement(w, out)) {
            return p.error;
        }
        if (nl == text.size()) break;
    }
    return {};
}

}  // namespace nxltool
