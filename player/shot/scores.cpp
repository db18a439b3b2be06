// SPDX-License-Identifier: GPL-3.0-or-later
// The score store and the score-script interpreter.
//
// Scripts come from shot files, so the interpreter trusts nothing in them: it
// never reads past the script's length, and a record whose skip length does
// not match its payload, or whose text is not terminated inside the record,
// ends the script as 0xFF would.
#include "player/shot/scores.h"

#include <cstdio>
#include <cstring>

#include "player/services/services.h"
#include "player/shot/private/shot_state.h"

void InitScores() {
    std::memset(TheShotState().ScoreStore, 0, sizeof TheShotState().ScoreStore);
}

void Store(const char *name, const char *value) {
    if (!*name) return;  // an empty name could never be found again
    StoreEntry *target = nullptr;
    for (auto &e : TheShotState().ScoreStore) {
        if (!e.identifier[0]) {
            target = &e;
            std::strncpy(e.identifier, name, kIdentLen - 1);
            break;
        }
        if (!std::strcmp(e.identifier, name)) {
            target = &e;
            break;
        }
    }
    if (!target) return;  // the store is full
    // The value may be the target's own ($A = $A): move, then clear the rest
    // of the field as a plain copy would.
    const std::size_t n = strnlen(value, kValueLen - 1);
    std::memmove(target->value, value, n);
    std::memset(target->value + n, 0, kValueLen - n);
}

const char *DeRef(const char *operand) {
    if (operand[0] != '$') return operand;
    for (const auto &e : TheShotState().ScoreStore) {
        if (!e.identifier[0]) break;
        if (!std::strcmp(e.identifier, operand + 1)) return e.value;
    }
    return "0";
}

// Decimal conversion: blanks, a sign, digits; the 32-bit result cut to 16 bits.
std::int16_t ScoreNumber(const char *text) {
    const char *s = text;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    std::uint32_t v = 0;
    while (*s >= '0' && *s <= '9') v = v * 10 + static_cast<std::uint32_t>(*s++ - '0');
    if (negative) v = 0u - v;
    return static_cast<std::int16_t>(v & 0xFFFF);
}

int isnumstr(const char *text) {
    for (; *text; ++text)
        if (!((*text >= '0' && *text <= '9') || *text == '+' || *text == '-')) return 0;
    return 1;
}

const char *EvalAOp(const char *a, std::uint8_t op, const char *b) {
    std::int32_t x = ScoreNumber(a), y = ScoreNumber(b), r = 0;
    switch (op) {
        case kAOpAdd:
            r = x + y;
            break;
        case kAOpSub:
            r = x - y;
            break;
        case kAOpMul:
            r = x * y;
            break;
        case kAOpDiv:
            r = y ? x / y : 0;
            break;  // division by zero gives 0
        default:
            r = 0;
            break;  // unknown operators give 0
    }
    std::snprintf(TheShotState().aopbuf, sizeof TheShotState().aopbuf, "%d",
                  static_cast<int>(static_cast<std::int16_t>(r & 0xFFFF)));
    return TheShotState().aopbuf;
}

int EvalROp(const char *a, std::uint8_t op, const char *b) {
    int c;
    if (isnumstr(a)) {
        std::int16_t x = ScoreNumber(a), y = ScoreNumber(b);
        c = x < y ? -1 : x > y ? 1 : 0;
    } else {
        c = std::strcmp(a, b);
    }
    switch (op) {
        case kROpEq:
            return c == 0;
        case kROpNe:
            return c != 0;
        case kROpGt:
            return c > 0;
        case kROpLt:
            return c < 0;
        default:
            return 0;
    }
}

const char *StrCat(const char *a, const char *b) {
    std::snprintf(TheShotState().catbuf, sizeof TheShotState().catbuf, "%s%s", a, b);
    return TheShotState().catbuf;
}

namespace {

// One record of a script, read with bounds: its payload lies between the
// length byte and the record's end.
struct Record {
    const std::uint8_t *p;    // next payload byte
    const std::uint8_t *end;  // one past the record
    bool ok = true;

    const char *text() {
        const std::uint8_t *nul = ok ? static_cast<const std::uint8_t *>(
                                           std::memchr(p, 0, static_cast<std::size_t>(end - p)))
                                     : nullptr;
        if (!nul) {
            ok = false;
            return "";
        }
        const char *t = reinterpret_cast<const char *>(p);
        p = nul + 1;
        return t;
    }
    std::uint8_t byte() {
        if (!ok || p >= end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    // The payload must fill the record exactly.
    bool done() const { return ok && p == end; }
};

const char *targetName(const char *target) {
    return *target ? target + 1 : target;
}

}  // namespace

// Skips from p (the record after a failed condition) to the record after the
// matching block end; returns `end` when the script ends first.
static const std::uint8_t *Skip2NextBlock(const std::uint8_t *p, const std::uint8_t *end) {
    int depth = 0;
    while (p < end && *p != kOpEnd) {
        if (end - p < 2) return end;
        int l = static_cast<std::int8_t>(p[1]);
        if (l < 1 || l + 1 > end - p) return end;  // a broken length ends the script
        if (*p == kOpIf || *p == kOpIfArith) {
            ++depth;
        } else if (*p == kOpEndIf) {
            if (depth == 0) return p + 2;
            --depth;
        }
        p += 1 + l;
    }
    return end;
}

static void setFlag(const char *name, int ok) {
    Store(name, ok ? "1" : "0");
}

const char *EvaluateScore(const std::uint8_t *script, std::size_t length) {
    if (!script) return nullptr;
    const std::uint8_t *p = script, *end = script + length;
    while (p < end && *p != kOpEnd) {
        if (end - p < 2) return nullptr;
        std::uint8_t op = p[0];
        int l = static_cast<std::int8_t>(p[1]);
        if (l < 1 || l + 1 > end - p) return nullptr;
        Record r{p + 2, p + 1 + l};
        const std::uint8_t *next = r.end;
        switch (op) {
            case kOpAssign: {
                const char *t = r.text(), *a = r.text();
                if (!r.done()) return nullptr;
                Store(targetName(t), DeRef(a));
                break;
            }
            case kOpArith: {
                const char *t = r.text(), *a = r.text();
                std::uint8_t aop = r.byte();
                const char *b = r.text();
                if (!r.done()) return nullptr;
                Store(targetName(t), EvalAOp(DeRef(a), aop, DeRef(b)));
                break;
            }
            case kOpIf: {
                const char *a = r.text();
                std::uint8_t rop = r.byte();
                const char *b = r.text();
                if (!r.done()) return nullptr;
                if (!EvalROp(DeRef(a), rop, DeRef(b))) next = Skip2NextBlock(next, end);
                break;
            }
            case kOpIfArith: {
                // The left side is the target's text itself, not the variable's value.
                const char *t = r.text();
                std::uint8_t rop = r.byte();
                const char *a = r.text();
                std::uint8_t aop = r.byte();
                const char *b = r.text();
                if (!r.done()) return nullptr;
                char left[128];
                std::snprintf(left, sizeof left, "%s", targetName(t));
                if (!EvalROp(left, rop, EvalAOp(DeRef(a), aop, DeRef(b))))
                    next = Skip2NextBlock(next, end);
                break;
            }
            case kOpGoTo: {
                const char *a = r.text();
                if (!r.done()) return nullptr;
                std::snprintf(TheShotState().result, sizeof TheShotState().result, "%s", DeRef(a));
                return TheShotState().result;
            }
            case kOpConcat: {
                const char *t = r.text(), *a = r.text();
                r.byte();
                const char *b = r.text();
                if (!r.done()) return nullptr;
                Store(targetName(t), StrCat(DeRef(a), DeRef(b)));
                break;
            }
            case kOpLoad:
            case kOpSave:
            case kOpExists: {
                const char *a = r.text();
                if (!r.done()) return nullptr;
                char file[160];
                std::snprintf(file, sizeof file, "%s%s", TheShotState().InstallPath, DeRef(a));
                if (op == kOpLoad)
                    setFlag("IOERROR", !LoadScores(file));
                else if (op == kOpSave)
                    setFlag("IOERROR", !SaveScores(file));
                else
                    setFlag("FEXISTS", FileExists(file));
                break;
            }
            case kOpDrawGames:
                if (!r.done()) return nullptr;
                TorvaRnd();
                break;
            default:  // 5 (block end) and the unused opcodes: no effect
                if (!r.done()) return nullptr;
                break;
        }
        p = next;
    }
    return nullptr;
}

void TorvaRnd() {
    int done[10] = {};
    int available = 0;
    char name[16];
    for (int n = 1; n <= 9; ++n) {
        std::snprintf(name, sizeof name, "$TORVA_DONE%d", n);
        done[n] = ScoreNumber(DeRef(name));
        if (!done[n]) ++available;
    }
    if (!available) return;
    for (int slot = 1; slot <= 3; ++slot) {
        int k = TheShotState().ScoreRandom(static_cast<std::uint16_t>(available));
        if (k < 0) k = -k;
        k %= available;
        sdblog("rnd = %d from %d\n\r", k, available);
        int game = 0;
        for (int n = 1, seen = 0; n <= 9; ++n) {
            if (done[n]) continue;
            if (seen++ == k) {
                game = n;
                break;
            }
        }
        char value[8];
        std::snprintf(name, sizeof name, "TORVA_GAME%d", slot);
        std::snprintf(value, sizeof value, "%d", game);
        Store(name, value);
        if (available == 1) {
            for (int later = slot + 1; later <= 3; ++later) {
                std::snprintf(name, sizeof name, "TORVA_GAME%d", later);
                Store(name, "0");
            }
            return;
        }
        done[game] = 1;
        --available;
    }
}

void AssignNXLScore(std::int16_t n, std::int16_t value) {
    char name[24], text[8];
    std::snprintf(name, sizeof name, "NXL-SCORE%d", n);
    std::snprintf(text, sizeof text, "%d", value);
    Store(name, text);
}

std::int16_t GetNXLScore(std::int16_t n) {
    char name[24];
    std::snprintf(name, sizeof name, "$NXL-SCORE%d", n);
    return ScoreNumber(DeRef(name));
}

std::int16_t GetDiskNumber() {
    return ScoreNumber(DeRef("$CD"));
}

void LogScores() {
    sdblog("Scores:\n\r");
    for (const auto &e : TheShotState().ScoreStore) {
        if (!e.identifier[0]) break;
        sdblog("%s - %s\n\r", e.identifier, e.value);
    }
}
