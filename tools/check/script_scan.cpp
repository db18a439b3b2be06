// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/check/script_scan.h"

#include <algorithm>
#include <map>
#include <set>

#include "player/shot/scores.h"

namespace check {

namespace {

constexpr std::size_t kMaxValues = 64;  // possible values followed per variable
constexpr int kGames = 9;
constexpr int kGameSlots = 3;

// Reads NUL-terminated texts from the script, never past its end.
struct TextCursor {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos;
    bool overrun = false;

    std::string text() {
        std::string s;
        while (pos < size && data[pos] != 0) s.push_back(static_cast<char>(data[pos++]));
        if (pos < size)
            ++pos;
        else
            overrun = true;
        return s;
    }
    void byte() {
        if (pos < size)
            ++pos;
        else
            overrun = true;
    }
};

// The values a variable may hold at a point of the script, as far as the
// script itself decides them; `known` false: they come from elsewhere.
struct Values {
    bool known = false;
    std::set<std::string> v;
};
using Env = std::map<std::string, Values>;

Values Eval(const Env &env, const std::string &operand) {
    if (operand.empty() || operand[0] != '$') return {true, {operand}};
    auto it = env.find(operand.substr(1));
    return it == env.end() ? Values{} : it->second;
}

Values Merge(const Values &a, const Values &b) {
    if (!a.known || !b.known) return {};
    Values r = a;
    r.v.insert(b.v.begin(), b.v.end());
    if (r.v.size() > kMaxValues) return {};
    return r;
}

void MergeEnv(Env &into, const Env &other) {
    for (auto &[name, vals] : into) {
        auto it = other.find(name);
        vals = it == other.end() ? Values{} : Merge(vals, it->second);
    }
    for (const auto &[name, vals] : other)
        if (!into.count(name)) into[name] = {};
}

}  // namespace

ScriptUse ScanScript(const std::uint8_t *data, std::size_t size) {
    ScriptUse u;
    TextCursor c{data, size, 0};
    Env env;
    std::vector<Env> blocks;  // the state before each open block
    bool sawGoto = false;     // the script stops at the first goto it runs
    auto operand = [&](const std::string &s) {
        if (!s.empty() && s[0] == '$') u.reads.push_back(s.substr(1));
        return Eval(env, s);
    };
    auto target = [&](const std::string &s, Values v) {
        if (s.empty()) return;
        u.writes.push_back(s.substr(1));
        env[s.substr(1)] = std::move(v);
    };
    while (c.pos < size && data[c.pos] != kOpEnd) {
        std::uint8_t op = data[c.pos];
        c.pos += 2;
        switch (op) {
            case kOpAssign: {
                std::string t = c.text();
                std::string v = c.text();
                Values val = operand(v);
                if (!t.empty() && (v.empty() || v[0] != '$'))
                    u.literals.emplace_back(t.substr(1), v);
                target(t, val);
                break;
            }
            case kOpArith: {
                std::string t = c.text();
                Values a = operand(c.text());
                c.byte();
                operand(c.text());
                (void)a;
                target(t, {});  // numbers: not followed
                break;
            }
            case kOpConcat: {
                std::string t = c.text();
                Values a = operand(c.text());
                c.byte();
                Values b = operand(c.text());
                Values r;
                if (a.known && b.known && a.v.size() * b.v.size() <= kMaxValues) {
                    r.known = true;
                    for (const std::string &x : a.v)
                        for (const std::string &y : b.v) r.v.insert(x + y);
                }
                target(t, r);
                break;
            }
            case kOpIf: {
                const std::string a = c.text();
                const std::uint8_t rop = c.pos < size ? data[c.pos] : 0;
                c.byte();
                const std::string b = c.text();
                operand(a);
                operand(b);
                const bool varA = !a.empty() && a[0] == '$', varB = !b.empty() && b[0] == '$';
                if (varA != varB)
                    u.comparisons.push_back({(varA ? a : b).substr(1), varA ? b : a, rop, varA});
                blocks.push_back(env);
                break;
            }
            case kOpIfArith:
                c.text();  // the left side is the text itself, not a variable
                c.byte();
                operand(c.text());
                c.byte();
                operand(c.text());
                blocks.push_back(env);
                break;
            case kOpEndIf:
                // After a block either path may have been taken.
                if (!blocks.empty()) {
                    MergeEnv(env, blocks.back());
                    blocks.pop_back();
                }
                break;
            case kOpGoTo: {
                std::string v = c.text();
                Values val = operand(v);
                if (!sawGoto && blocks.empty() && val.known && val.v.size() == 1 &&
                    !val.v.begin()->empty() && *val.v.begin() != "0")
                    u.alwaysGoesTo = *val.v.begin();
                if (!sawGoto && blocks.empty())
                    u.alwaysRedirects = !val.known || std::none_of(val.v.begin(), val.v.end(),
                                                                   [](const std::string &t) {
                                                                       return t.empty() || t == "0";
                                                                   });
                sawGoto = true;
                if (val.known)
                    u.gotoTargets.insert(u.gotoTargets.end(), val.v.begin(), val.v.end());
                else if (!v.empty() && v[0] == '$' && !env.count(v.substr(1)))
                    u.gotoVariables.push_back(v.substr(1));
                break;
            }
            case kOpLoad:
            case kOpSave:
                operand(c.text());
                u.writes.push_back("IOERROR");
                if (op == kOpLoad) env.clear();  // the whole store is replaced
                break;
            case kOpExists:
                operand(c.text());
                u.writes.push_back("FEXISTS");
                break;
            case kOpDrawGames: {
                // The games this script has not marked done are the candidates.
                u.drawsGames = true;
                Values games{true, {}};
                for (int n = 1; n <= kGames; ++n) {
                    Values done = Eval(env, "$TORVA_DONE" + std::to_string(n));
                    bool allDone = done.known && !done.v.empty();
                    for (const std::string &d : done.v)
                        allDone = allDone && std::atoi(d.c_str()) != 0;
                    if (!allDone) games.v.insert(std::to_string(n));
                }
                if (games.v.empty()) games.known = false;
                for (int i = 1; i <= kGameSlots; ++i)
                    target("$TORVA_GAME" + std::to_string(i), games);
                break;
            }
            default:  // records without effect: two bytes
                break;
        }
    }
    if (c.pos >= size || c.overrun) u.truncated = true;
    return u;
}

}  // namespace check
