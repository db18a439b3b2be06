// SPDX-License-Identifier: GPL-3.0-or-later
// Compiler and dumper of the shot source.
//
// Each record's table of fields (name in the source, offset, size, kind) is
// built from the player's layout of that record (shot_layout.h); the compiler
// fills records from the table and the dumper prints them from it. Numbers
// are big-endian in the file, like every IFF field, whichever order the
// player loads them in.
#include "tools/shot/shot_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <type_traits>

#include "common/iff_chunks.h"
#include "platform/machine/atomic_file.h"
#include "player/shot/shot_layout.h"
#include "tools/iff/iff_write.h"
#include "tools/shot/score_lang.h"
#include "tools/shot/source_lexer.h"

namespace qvxtool {

namespace {

using tools::AppendChunk;
using tools::Bytes;
using tools::PutBe32;

struct EnumName {
    const char *name;
    int value;
};

enum class Kind { Str, Int, UInt };

struct Field {
    std::string name;
    int offset, size;
    Kind kind;
    const EnumName *names = nullptr;  // words for values, ended by a null name
};

struct RecordDef {
    const char *block;  // the source block's name
    char id[5];         // the chunk
    int size;
    std::vector<Field> fields;
};

const EnumName kBackdropTypes[] = {{"picture", 0}, {"animation", 1}, {"stream", 2}, {nullptr, 0}};
const EnumName kFades[] = {{"cut", 0}, {"black", 1}, {nullptr, 0}};
const EnumName kInputModes[] = {{"keypad", 0},         {"pointer", 1},      {"cursor", 2},
                                {"hidden-pointer", 5}, {"cursor-frame", 6}, {"cursor-brackets", 7},
                                {nullptr, 0}};
// "none" leaves the sound as it is (a sample named with it is never played),
// "wait" lets the playing sample end first, "stop" cuts it off; both of those
// then start this sample. "keep" is the old spelling of "none".
const EnumName kAudioComms[] = {{"none", 0}, {"wait", 1}, {"stop", 2}, {"keep", 0}, {nullptr, 0}};
const EnumName kAudioTypes[] = {{"none", 0}, {"load", 1}, {nullptr, 0}};
const EnumName kSongActions[] = {{"keep", 0}, {"start", 1}, {"stop", 2}, {nullptr, 0}};
const EnumName kCaudTypes[] = {{"keep", 0}, {"stop", 1}, {"play", 2}, {nullptr, 0}};

// A field's words for its values.
struct FieldNames {
    const char *field;
    const EnumName *names;
};

// The table of record R, from its layout: text fields are strings, numbers
// signed where the player's member is.
template <class R>
RecordDef layoutRecord(const char *block, const char *id, std::vector<FieldNames> words = {}) {
    RecordDef def{block, {}, static_cast<int>(RecordSize<R>()), {}};
    std::memcpy(def.id, id, 5);
    R r{};
    int offset = 0;
    auto add = [&](std::string name, int size, Kind kind) {
        Field f{std::move(name), offset, size, kind};
        for (const auto &w : words)
            if (f.name == w.field) f.names = w.names;
        def.fields.push_back(f);
        offset += size;
    };
    Fields(r, [&](const char *name, auto &m, FieldOrder order) {
        using M = std::remove_reference_t<decltype(m)>;
        using E = std::remove_all_extents_t<M>;
        const Kind kind = std::is_signed_v<E> ? Kind::Int : Kind::UInt;
        if (order == FieldOrder::Text) {
            add(name, static_cast<int>(sizeof m), Kind::Str);
        } else if constexpr (std::is_array_v<M>) {
            for (std::size_t i = 0; i < std::extent_v<M>; ++i)
                add(name + std::to_string(i + 1), static_cast<int>(sizeof(E)), kind);
        } else {
            add(name, static_cast<int>(sizeof m), kind);
        }
    });
    return def;
}

const RecordDef kGfx2 =
    layoutRecord<Gfx2>("backdrop", "GFX2", {{"type", kBackdropTypes}, {"fade", kFades}});
const RecordDef kInput = layoutRecord<Input>("input", "INPT", {{"mode", kInputModes}});
const RecordDef kText = layoutRecord<AscText>("text", "TEXT");
const RecordDef kSample =
    layoutRecord<Sample>("sample", "SAMP", {{"command", kAudioComms}, {"type", kAudioTypes}});
const RecordDef kCaud =
    layoutRecord<ComputerAudio>("computer-audio", "CAUD", {{"type", kCaudTypes}});
const RecordDef kCd = layoutRecord<CDAudio>("cd", "CDA ");
const RecordDef kSong = layoutRecord<FMAudio>("song", "MIDI", {{"action", kSongActions}});
// Events and avenues: their blocks hold more than their record, so some
// fields are set through the block's own words (see the compiler).
const RecordDef kEvent = layoutRecord<Event>("event", "EVNT");
const RecordDef kAvenue = layoutRecord<EventAvenue>("avenue", "AVNE");

const RecordDef *const kMediaRecords[] = {&kGfx2, &kInput, &kText, &kSample, &kCaud, &kCd, &kSong};

const EnumName kEventTypes[] = {{"hotspot", 0}, {"cancel", 1}, {"timeout", 14}, {"up", 15},
                                {"down", 16},   {"left", 17},  {"right", 18},   {nullptr, 0}};
const EnumName kAvenueTypes[] = {{"goto", 1},        {"nothing", 2},     {"return", 3},
                                 {"end-of-disk", 4}, {"end-of-game", 5}, {nullptr, 0}};

const Field *findField(const RecordDef &def, const std::string &name) {
    for (const auto &f : def.fields)
        if (name == f.name) return &f;
    return nullptr;
}

std::int64_t fieldMin(const Field &f) {
    return f.kind == Kind::Int ? -(std::int64_t{1} << (8 * f.size - 1)) : 0;
}
std::int64_t fieldMax(const Field &f) {
    return f.kind == Kind::Int ? (std::int64_t{1} << (8 * f.size - 1)) - 1
                               : (std::int64_t{1} << (8 * f.size)) - 1;
}

void putInt(Bytes &rec, const Field &f, std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < f.size; ++i)
        rec[static_cast<std::size_t>(f.offset + i)] =
            static_cast<std::uint8_t>(u >> (8 * (f.size - 1 - i)));
}

std::int64_t getInt(const std::uint8_t *rec, const Field &f) {
    std::uint64_t u = 0;
    for (int i = 0; i < f.size; ++i) u = (u << 8) | rec[f.offset + i];
    if (f.kind == Kind::Int && (u >> (8 * f.size - 1)) & 1)
        return static_cast<std::int64_t>(u) - (std::int64_t{1} << (8 * f.size));
    return static_cast<std::int64_t>(u);
}

std::string getStr(const std::uint8_t *rec, const Field &f) {
    const auto *p = reinterpret_cast<const char *>(rec + f.offset);
    return std::string(p, strnlen(p, static_cast<std::size_t>(f.size)));
}

void appendContainer(Bytes &out, const char *id, const char *type, const Bytes &inner) {
    Bytes data(4 + inner.size());
    std::memcpy(data.data(), type, 4);
    std::copy(inner.begin(), inner.end(), data.begin() + 4);
    AppendChunk(out, id, data);
}

// ---------------------------------------------------------------- compiler

struct ShotCompiler {
    Lexer &lex;
    const std::string &fileName;
    std::vector<std::string> &warnings;

    void warn(int line, const std::string &message) {
        warnings.push_back(fileName + ":" + std::to_string(line) + ": warning: " + message);
    }

    bool value(const Field &f, Bytes &rec) {
        const Token &t = lex.peek();
        if (f.kind == Kind::Str) {
            std::string s;
            if (!lex.expectString(s, (std::string("a string for '") + f.name + "'").c_str()))
                return false;
            if (s.size() >= static_cast<std::size_t>(f.size)) {
                lex.failAt(t.line, std::string("'") + f.name + "' is at most " +
                                       std::to_string(f.size - 1) + " characters: " + quote(s));
                return false;
            }
            std::memcpy(rec.data() + f.offset, s.data(), s.size());
            return true;
        }
        if (t.kind == Tok::Word && f.names) {
            for (const EnumName *e = f.names; e->name; ++e)
                if (t.text == e->name) {
                    lex.next();
                    putInt(rec, f, e->value);
                    return true;
                }
        }
        std::string what = std::string("a number for '") + f.name + "'";
        if (f.names) {
            what += " or one of";
            for (const EnumName *e = f.names; e->name; ++e) what += std::string(" ") + e->name;
        }
        std::int64_t v;
        if (!lex.expectNumber(v, what.c_str(), fieldMin(f), fieldMax(f))) return false;
        putInt(rec, f, v);
        return true;
    }

    // A field of `def` named by the current word; false if the word is no field.
    bool tryField(const RecordDef &def, Bytes &rec, std::map<std::string, bool> *seen = nullptr) {
        if (lex.peek().kind != Tok::Word) return false;
        const Field *f = findField(def, lex.peek().text);
        if (!f) return false;
        lex.next();
        if (seen) (*seen)[f->name] = true;
        return value(*f, rec);
    }

    bool record(const RecordDef &def, Bytes &out) {
        Bytes rec(static_cast<std::size_t>(def.size), 0);
        int line = lex.peek().line;
        if (!lex.expectSymbol("{")) return false;
        while (!lex.failed() && !lex.isSymbol("}")) {
            if (!tryField(def, rec)) {
                if (!lex.failed()) lex.fail(std::string("a field of '") + def.block + "' or '}'");
                return false;
            }
        }
        if (lex.failed()) return false;
        lex.next();
        if (&def == &kSample) checkSample(rec, line);
        AppendChunk(out, def.id, rec);
        return true;
    }

    // A sample loaded with command 0 is never started: the player leaves the
    // sound as it is.
    void checkSample(const Bytes &rec, int line) {
        std::int64_t command = getInt(rec.data(), *findField(kSample, "command"));
        std::int64_t type = getInt(rec.data(), *findField(kSample, "type"));
        if (command == 0 && (type == 1 || type == 2))
            warn(line, "sample " + quote(getStr(rec.data(), kSample.fields[0])) +
                           " has 'command none', which leaves the sound as it is, so it is "
                           "never played; use 'command stop' (or 'wait') to play it");
    }

    bool rawBytes(Bytes &data) {
        if (!lex.expectSymbol("(")) return false;
        while (!lex.isSymbol(")")) {
            std::int64_t b;
            if (!lex.expectNumber(b, "a byte or ')'", 0, 255)) return false;
            data.push_back(static_cast<std::uint8_t>(b));
        }
        lex.next();
        return true;
    }

    bool rawChunk(Bytes &out) {
        std::string id;
        int line = lex.peek().line;
        if (!lex.expectString(id, "a four-character chunk name")) return false;
        if (id.size() != 4) {
            lex.failAt(line, "a chunk name has four characters: " + quote(id));
            return false;
        }
        Bytes data;
        if (!rawBytes(data)) return false;
        AppendChunk(out, id.c_str(), data);
        return true;
    }

    bool script(Bytes &out) {
        if (!lex.expectSymbol("{")) return false;
        Bytes code;
        if (!CompileScoreStatements(lex, code)) return false;
        if (!lex.expectSymbol("}")) return false;
        AppendChunk(out, "SCOR", code);
        return true;
    }

    // Blocks that shots and avenues share: media records, scripts, raw chunks.
    bool common(Bytes &out, bool shotLevel) {
        const Token &t = lex.peek();
        if (t.kind != Tok::Word) return false;
        for (const RecordDef *def : kMediaRecords) {
            if (t.text != def->block) continue;
            if (!shotLevel && (def == &kGfx2 || def == &kInput || def == &kText)) return false;
            lex.next();
            return record(*def, out);
        }
        if (t.text == "script") {
            lex.next();
            return script(out);
        }
        if (t.text == "script-bytes") {
            lex.next();
            Bytes data;
            if (!rawBytes(data)) return false;
            AppendChunk(out, "SCOR", data);
            return true;
        }
        if (t.text == "chunk") {
            lex.next();
            return rawChunk(out);
        }
        return false;
    }

    bool avenue(Bytes &cat, int &count) {
        Bytes rec(kAvenue.size, 0);
        int line = lex.peek().line;
        std::string type;
        if (lex.peek().kind == Tok::Number) {
            std::int64_t v;
            if (!lex.expectNumber(v, "an avenue type", -128, 127)) return false;
            putInt(rec, kAvenue.fields[1], v);
        } else {
            if (!lex.expectWord(
                    type,
                    "an avenue type (goto, nothing, return, end-of-disk, end-of-game or a number)"))
                return false;
            const EnumName *e = kAvenueTypes;
            while (e->name && type != e->name) ++e;
            if (!e->name) {
                lex.failAt(line,
                           "expected an avenue type (goto, nothing, return, end-of-disk, "
                           "end-of-game or a number), found '" +
                               type + "'");
                return false;
            }
            putInt(rec, kAvenue.fields[1], e->value);
        }
        if (lex.peek().kind == Tok::String && !value(kAvenue.fields[0], rec)) return false;
        if (!lex.expectSymbol("{")) return false;
        Bytes rest;
        std::vector<int> frames;
        int frameBytes = -1;
        bool haveFrames = false;
        std::map<std::string, bool> seen;
        while (!lex.failed() && !lex.isSymbol("}")) {
            if (lex.isWord("push")) {
                lex.next();
                rec[33] |= 1;
            } else if (lex.isWord("frames")) {
                lex.next();
                haveFrames = true;
                while (lex.peek().kind == Tok::Number) {
                    std::int64_t f;
                    if (!lex.expectNumber(f, "a frame number", 1, 8 * 32767)) return false;
                    frames.push_back(static_cast<int>(f));
                }
            } else if (lex.isWord("frame-bytes")) {
                lex.next();
                std::int64_t n;
                if (!lex.expectNumber(n, "a bitmap length", 0, 32767)) return false;
                frameBytes = static_cast<int>(n);
                haveFrames = true;
            } else if (tryField(kAvenue, rec, &seen)) {
            } else if (lex.failed() || !common(rest, false)) {
                if (!lex.failed())
                    lex.fail(
                        "an avenue field (chance, push, frames, sample, song, script, ...) or '}'");
                return false;
            }
        }
        if (lex.failed()) return false;
        lex.next();
        Bytes form;
        AppendChunk(form, "AVNE", rec);
        if (haveFrames) {
            int need = 0;
            for (int f : frames) need = std::max(need, (f + 7) / 8);
            int len = frameBytes >= 0 ? frameBytes : need;
            if (len < need) {
                lex.failAt(line, "frame-bytes " + std::to_string(len) + " is too short for frame " +
                                     std::to_string(need * 8));
                return false;
            }
            Bytes bitmap(static_cast<std::size_t>(len), 0);
            for (int f : frames)
                bitmap[static_cast<std::size_t>((f - 1) / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> ((f - 1) % 8));
            AppendChunk(form, "AFRM", bitmap);
        }
        form.insert(form.end(), rest.begin(), rest.end());
        appendContainer(cat, "FORM", "AVNE", form);
        ++count;
        return true;
    }

    // `after 3.5s`: a time-out in real seconds, as the secs and tenths that
    // give it. The engine waits (secs + 1) x 72 + tenths x 72 / 10 ticks of
    // 1/60 s, so not every time is exact: the nearest is taken, with a warning.
    bool after(Bytes &rec) {
        const Token t = lex.peek();
        if (t.kind != Tok::Seconds) {
            lex.fail("a time in seconds, such as 3s or 3.5s");
            return false;
        }
        lex.next();
        std::size_t dot = t.text.find('.');
        std::string digits =
            t.text.substr(0, dot) + (dot == std::string::npos ? "" : t.text.substr(dot + 1));
        std::int64_t den = 1;
        for (std::size_t k = dot == std::string::npos ? 0 : t.text.size() - dot - 1; k > 0; --k)
            den *= 10;
        const std::int64_t num = std::stoll(digits), want = num * 60;  // ticks x den
        const std::int64_t maxTicks = (32767 + 1) * std::int64_t{72};
        if (want > maxTicks * den) {
            lex.failAt(t.line, "after " + t.text + "s is longer than the longest time-out (" +
                                   std::to_string(maxTicks / 60) + " s)");
            return false;
        }
        std::int64_t bestSecs = 0, bestTenths = 0, bestTicks = 0, bestOff = -1;
        std::int64_t around = want / den / 72;
        for (std::int64_t secs = std::max<std::int64_t>(-1, around - 3);
             secs <= std::min<std::int64_t>(32767, around + 2); ++secs)
            for (std::int64_t tenths :
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3, -4, -5, -6, -7, -8, -9}) {
                std::int64_t ticks = (secs + 1) * 72 + tenths * 72 / 10;
                if (ticks < 0) continue;
                std::int64_t off = ticks * den > want ? ticks * den - want : want - ticks * den;
                if (bestOff < 0 || off < bestOff)
                    bestOff = off, bestSecs = secs, bestTenths = tenths, bestTicks = ticks;
            }
        putInt(rec, *findField(kEvent, "secs"), bestSecs);
        putInt(rec, *findField(kEvent, "tenths"), bestTenths);
        if (bestOff != 0) {
            char real[32];
            std::snprintf(real, sizeof real, "%.3f", static_cast<double>(bestTicks) / 60);
            warn(t.line, "after " + t.text + "s cannot be given exactly (the engine counts " +
                             "72 units a second in 60 Hz ticks); it is " +
                             std::to_string(bestTicks) + " ticks, " + real + " s (secs " +
                             std::to_string(bestSecs) + " tenths " + std::to_string(bestTenths) +
                             ")");
        }
        return true;
    }

    bool event(Bytes &cat) {
        Bytes rec(kEvent.size, 0);
        int line = lex.peek().line;
        std::int64_t type = 0;
        if (lex.isWord("digit")) {
            lex.next();
            if (!lex.expectNumber(type, "a digit", 0, 9)) return false;
            type += 2;
        } else if (lex.isWord("type")) {
            lex.next();
            if (!lex.expectNumber(type, "an event type", -128, 127)) return false;
        } else {
            std::string w;
            const char *what =
                "an event type (hotspot, cancel, digit N, timeout, up, down, left, right, type N)";
            if (!lex.expectWord(w, what)) return false;
            const EnumName *e = kEventTypes;
            while (e->name && w != e->name) ++e;
            if (!e->name) {
                lex.failAt(line, std::string("expected ") + what + ", found '" + w + "'");
                return false;
            }
            type = e->value;
        }
        putInt(rec, kEvent.fields[0], type);
        if (!lex.expectSymbol("{")) return false;
        std::vector<std::pair<std::int64_t, std::int64_t>> points;
        bool havePolygon = false;
        Bytes avenues, rest;
        int avenueCount = 0;
        std::map<std::string, bool> seen;
        while (!lex.failed() && !lex.isSymbol("}")) {
            if (lex.isWord("polygon")) {
                lex.next();
                havePolygon = true;
                while (lex.isSymbol("(")) {
                    lex.next();
                    std::int64_t x, y;
                    if (!lex.expectNumber(x, "an x coordinate", -32768, 32767) ||
                        !lex.expectSymbol(",") ||
                        !lex.expectNumber(y, "a y coordinate", -32768, 32767) ||
                        !lex.expectSymbol(")"))
                        return false;
                    points.emplace_back(x, y);
                }
            } else if (lex.isWord("bounds")) {
                lex.next();
                for (const char *n : {"min-x", "min-y", "max-x", "max-y"}) {
                    if (!value(*findField(kEvent, n), rec)) return false;
                    seen[n] = true;
                }
            } else if (lex.isWord("avenue")) {
                lex.next();
                if (!avenue(avenues, avenueCount)) return false;
            } else if (lex.isWord("chunk")) {
                lex.next();
                if (!rawChunk(rest)) return false;
            } else if (lex.isWord("after")) {
                lex.next();
                if (!after(rec)) return false;
                seen["secs"] = seen["tenths"] = true;
            } else if (!tryField(kEvent, rec, &seen)) {
                if (!lex.failed())
                    lex.fail(
                        "an event field (polygon, bounds, after, secs, tenths, avenue, ...) or "
                        "'}'");
                return false;
            }
        }
        if (lex.failed()) return false;
        lex.next();
        if (!seen["point-pairs"])
            putInt(rec, *findField(kEvent, "point-pairs"),
                   static_cast<std::int64_t>(points.size()));
        if (!points.empty()) {
            std::int64_t box[4] = {points[0].first, points[0].second, points[0].first,
                                   points[0].second};
            for (auto &p : points) {
                box[0] = std::min(box[0], p.first);
                box[1] = std::min(box[1], p.second);
                box[2] = std::max(box[2], p.first);
                box[3] = std::max(box[3], p.second);
            }
            const char *names[] = {"min-x", "min-y", "max-x", "max-y"};
            for (int i = 0; i < 4; ++i)
                if (!seen[names[i]]) putInt(rec, *findField(kEvent, names[i]), box[i]);
        }
        if (!seen["avenue-count"]) putInt(rec, *findField(kEvent, "avenue-count"), avenueCount);
        Bytes form;
        AppendChunk(form, "EVNT", rec);
        if (havePolygon) {
            Bytes pts;
            for (auto &p : points)
                for (std::int64_t v : {p.first, p.second}) {
                    pts.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
                    pts.push_back(static_cast<std::uint8_t>(v));
                }
            AppendChunk(form, "BPNT", pts);
        }
        if (avenueCount) appendContainer(form, "CAT ", "AVNE", avenues);
        form.insert(form.end(), rest.begin(), rest.end());
        appendContainer(cat, "FORM", "EVNT", form);
        return true;
    }

    // The contents of one language form, up to '}' or the end.
    bool language(Bytes &out, bool checkRequired, int line) {
        Bytes events;
        std::size_t eventsAt = std::string::npos;
        bool haveBackdrop = false, haveInput = false;
        while (!lex.failed() && !lex.atEnd() && !lex.isSymbol("}")) {
            if (lex.isWord("event")) {
                lex.next();
                if (eventsAt == std::string::npos) eventsAt = out.size();
                if (!event(events)) return false;
                continue;
            }
            if (lex.isWord("backdrop")) haveBackdrop = true;
            if (lex.isWord("input")) haveInput = true;
            if (!common(out, true)) {
                if (!lex.failed())
                    lex.fail(
                        "a shot block (backdrop, input, text, sample, computer-audio, cd, song, "
                        "script, event, chunk)");
                return false;
            }
        }
        if (lex.failed()) return false;
        if (checkRequired && (!haveBackdrop || !haveInput)) {
            lex.failAt(line, haveBackdrop ? "expected an 'input' block in the shot"
                                          : "expected a 'backdrop' block in the shot");
            return false;
        }
        if (eventsAt != std::string::npos) {
            Bytes cat;
            appendContainer(cat, "CAT ", "EVNT", events);
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(eventsAt), cat.begin(), cat.end());
        }
        return true;
    }

    bool file(Bytes &out) {
        Bytes langs, rest;
        if (lex.isWord("language")) {
            while (!lex.failed() && !lex.atEnd()) {
                if (lex.isWord("chunk")) {
                    lex.next();
                    if (!rawChunk(rest)) return false;
                    continue;
                }
                std::string w, type;
                int line = lex.peek().line;
                if (!lex.isWord("language")) {
                    lex.fail("'language' or 'chunk'");
                    return false;
                }
                lex.next();
                if (!lex.expectString(type, "a four-character form type")) return false;
                if (type.size() != 4) {
                    lex.failAt(line, "a form type has four characters: " + quote(type));
                    return false;
                }
                if (!lex.expectSymbol("{")) return false;
                Bytes form;
                if (!language(form, false, line) || !lex.expectSymbol("}")) return false;
                appendContainer(langs, "FORM", type.c_str(), form);
            }
        } else {
            Bytes form;
            if (!language(form, true, lex.peek().line)) return false;
            if (!lex.atEnd()) {
                lex.fail("a shot block");
                return false;
            }
            appendContainer(langs, "FORM", "UNKN", form);
        }
        if (lex.failed()) return false;
        Bytes top;
        appendContainer(top, "CAT ", "LANG", langs);
        top.insert(top.end(), rest.begin(), rest.end());
        appendContainer(out, "FORM", "QVX4", top);
        return true;
    }
};

// ------------------------------------------------------------------ dumper

struct Chunk {
    std::string id, type;                // type only for containers
    const std::uint8_t *data = nullptr;  // after the type for containers
    std::size_t size = 0;
    bool container = false;
};

bool isContainerId(const std::string &id) {
    return id == "FORM" || id == "CAT " || id == "LIST";
}

// Splits [p, p + n) into chunks; false when a chunk does not fit exactly
// (with its pad byte) inside the range.
bool splitChunks(const std::uint8_t *p, std::size_t n, std::vector<Chunk> &out) {
    IffChunks walk({p, n});
    IffChunk ic;
    while (walk.next(ic)) {
        if (ic.cut) return false;
        const std::size_t end = ic.offset + kIffHeaderSize + ic.length;
        // A missing pad byte, or one the compiler would not write.
        if ((ic.length & 1) && (end >= n || p[end] != 0)) return false;
        Chunk c;
        c.id.assign(ic.id, 4);
        c.data = p + ic.offset + kIffHeaderSize;
        c.size = ic.length;
        if (isContainerId(c.id) && ic.length >= 4) {
            c.container = true;
            c.type.assign(ic.type, 4);
            c.data += 4;
            c.size -= 4;
        }
        out.push_back(c);
    }
    return walk.pos() == n;
}

std::string rawList(const std::uint8_t *p, std::size_t n, const std::string &indent) {
    std::string s = "(";
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 16 == 0 && n > 16)
            s += "\n" + indent + "    ";
        else if (i)
            s += " ";
        s += std::to_string(p[i]);
    }
    if (n > 16) s += "\n" + indent;
    return s + ")";
}

// The chunk as raw bytes (containers too: their whole data with the type).
std::string rawChunkText(const Chunk &c, const std::string &indent) {
    const std::uint8_t *p = c.container ? c.data - 4 : c.data;
    std::size_t n = c.container ? c.size + 4 : c.size;
    return indent + "chunk " + quote(c.id) + " " + rawList(p, n, indent) + "\n";
}

// Whether a record re-encodes to exactly its bytes from the fields shown.
bool exactRecord(const RecordDef &def, const Chunk &c) {
    if (c.container || c.size != static_cast<std::size_t>(def.size)) return false;
    Bytes rec(c.size, 0);
    for (const auto &f : def.fields) {
        if (f.kind == Kind::Str) {
            std::string s = getStr(c.data, f);
            if (s.size() >= static_cast<std::size_t>(f.size)) return false;
            std::memcpy(rec.data() + f.offset, s.data(), s.size());
        } else {
            putInt(rec, f, getInt(c.data, f));
        }
    }
    return std::memcmp(rec.data(), c.data, c.size) == 0;
}

std::string showValue(const Field &f, const std::uint8_t *rec) {
    if (f.kind == Kind::Str) return quote(getStr(rec, f));
    std::int64_t v = getInt(rec, f);
    if (f.names)
        for (const EnumName *e = f.names; e->name; ++e)
            if (e->value == v) return e->name;
    return std::to_string(v);
}

// Fields other than `skip`, all of them when `all`, else those not zero.
std::string showFields(const RecordDef &def, const std::uint8_t *rec, const std::string &indent,
                       const std::vector<std::string> &always,
                       const std::vector<std::string> &skip) {
    std::string s;
    for (const auto &f : def.fields) {
        bool isAlways = std::find(always.begin(), always.end(), f.name) != always.end();
        if (std::find(skip.begin(), skip.end(), f.name) != skip.end()) continue;
        bool zero = f.kind == Kind::Str ? rec[f.offset] == 0 : getInt(rec, f) == 0;
        if (zero && !isAlways) continue;
        s += indent + f.name + " " + showValue(f, rec) + "\n";
    }
    return s;
}

const RecordDef *mediaFor(const std::string &id) {
    for (const RecordDef *d : kMediaRecords)
        if (id == d->id) return d;
    return nullptr;
}

std::string showMedia(const RecordDef &def, const Chunk &c, const std::string &indent) {
    static const std::map<std::string, std::vector<std::string>> always = {
        {"GFX2", {"file", "type", "fade", "frames", "loops", "rate"}},
        {"INPT", {"mode", "box-width", "erase-colour", "draw-colour"}},
        {"SAMP", {"file", "command", "type", "loops"}},
        {"CAUD", {"file", "type", "loops"}},
        {"MIDI", {"file", "action", "loops"}},
    };
    auto it = always.find(def.id);
    return indent + def.block + " {\n" +
           showFields(def, c.data, indent + "    ",
                      it == always.end() ? std::vector<std::string>{} : it->second, {}) +
           indent + "}\n";
}

std::string showScript(const Chunk &c, const std::string &indent) {
    std::string body;
    if (!c.container && DecompileScore(c.data, c.size, indent + "    ", body))
        return indent + "script {\n" + body + indent + "}\n";
    return indent + "script-bytes " + rawList(c.data, c.size, indent) + "\n";
}

// Blocks common to shots and avenues; empty when the chunk is none of them.
std::string showCommon(const Chunk &c, const std::string &indent, bool shotLevel) {
    if (c.id == "SCOR") return showScript(c, indent);
    const RecordDef *def = mediaFor(c.id);
    if (def && (shotLevel || (def != &kGfx2 && def != &kInput && def != &kText)) &&
        exactRecord(*def, c))
        return showMedia(*def, c, indent);
    return rawChunkText(c, indent);
}

std::string showAvenue(const Chunk &form, const std::string &indent) {
    std::vector<Chunk> parts;
    if (!splitChunks(form.data, form.size, parts) || parts.empty() || parts[0].id != "AVNE" ||
        !exactRecord(kAvenue, parts[0]))
        return "";
    const std::uint8_t *rec = parts[0].data;
    std::string s = indent + "avenue ";
    std::int64_t type = getInt(rec, kAvenue.fields[1]);
    const EnumName *e = kAvenueTypes;
    while (e->name && e->value != type) ++e;
    s += e->name ? e->name : std::to_string(type);
    if (rec[0]) s += " " + quote(getStr(rec, kAvenue.fields[0]));
    s += " {\n";
    std::string in = indent + "    ";
    s += in + "chance " + std::to_string(getInt(rec, kAvenue.fields[3])) + "\n";
    std::int64_t options = getInt(rec, kAvenue.fields[2]);
    if (options == 1)
        s += in + "push\n";
    else if (options)
        s += in + "options " + std::to_string(options) + "\n";
    s += showFields(kAvenue, rec, in, {}, {"file", "type", "options", "chance"});
    std::size_t i = 1;
    if (i < parts.size() && parts[i].id == "AFRM" && !parts[i].container) {
        const Chunk &f = parts[i];
        std::string list;
        int need = 0;
        for (std::size_t b = 0; b < f.size; ++b)
            for (int bit = 0; bit < 8; ++bit)
                if (f.data[b] & (0x80 >> bit)) {
                    int frame = static_cast<int>(b * 8) + bit + 1;
                    list += " " + std::to_string(frame);
                    need = static_cast<int>(b) + 1;
                }
        s += in + "frames" + list + "\n";
        if (static_cast<std::size_t>(need) != f.size)
            s += in + "frame-bytes " + std::to_string(f.size) + "\n";
        ++i;
    }
    for (; i < parts.size(); ++i) s += showCommon(parts[i], in, false);
    return s + indent + "}\n";
}

std::string showEvent(const Chunk &form, const std::string &indent) {
    std::vector<Chunk> parts;
    if (!splitChunks(form.data, form.size, parts) || parts.empty() || parts[0].id != "EVNT" ||
        !exactRecord(kEvent, parts[0]))
        return "";
    const std::uint8_t *rec = parts[0].data;
    std::int64_t type = getInt(rec, kEvent.fields[0]);
    std::string s = indent + "event ";
    const EnumName *e = kEventTypes;
    while (e->name && e->value != type) ++e;
    if (e->name)
        s += e->name;
    else if (type >= 2 && type <= 11)
        s += "digit " + std::to_string(type - 2);
    else
        s += "type " + std::to_string(type);
    s += " {\n";
    std::string in = indent + "    ";
    std::size_t i = 1;
    std::vector<std::pair<int, int>> points;
    bool havePolygon =
        i < parts.size() && parts[i].id == "BPNT" && !parts[i].container && parts[i].size % 4 == 0;
    if (havePolygon) {
        const Chunk &b = parts[i++];
        std::string line = in + "polygon";
        vpc::ByteCursor pts(b.data, b.size);
        for (std::size_t k = 0; k + 4 <= b.size; k += 4) {
            int x = static_cast<std::int16_t>(pts.be16());
            int y = static_cast<std::int16_t>(pts.be16());
            points.emplace_back(x, y);
            line += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
        s += line + "\n";
    }
    std::vector<std::string> skip = {"type"};
    if (getInt(rec, *findField(kEvent, "point-pairs")) == static_cast<std::int64_t>(points.size()))
        skip.push_back("point-pairs");
    if (!points.empty()) {
        int box[4] = {points[0].first, points[0].second, points[0].first, points[0].second};
        for (auto &p : points) {
            box[0] = std::min(box[0], p.first);
            box[1] = std::min(box[1], p.second);
            box[2] = std::max(box[2], p.first);
            box[3] = std::max(box[3], p.second);
        }
        const char *names[] = {"min-x", "min-y", "max-x", "max-y"};
        bool same = true;
        for (int k = 0; k < 4; ++k)
            same = same && getInt(rec, *findField(kEvent, names[k])) == box[k];
        if (same) skip.insert(skip.end(), names, names + 4);
    }
    std::vector<Chunk> avenues;
    bool haveAvenues = false;
    std::string aveText;
    if (i < parts.size() && parts[i].container && parts[i].id == "CAT " &&
        parts[i].type == "AVNE" && splitChunks(parts[i].data, parts[i].size, avenues) &&
        !avenues.empty()) {
        bool ok = true;
        for (const auto &a : avenues) {
            std::string t =
                a.container && a.id == "FORM" && a.type == "AVNE" ? showAvenue(a, in) : "";
            if (t.empty()) ok = false;
            aveText += t;
        }
        if (ok) {
            haveAvenues = true;
            ++i;
        } else {
            aveText.clear();
            avenues.clear();
        }
    }
    if (getInt(rec, *findField(kEvent, "avenue-count")) ==
        static_cast<std::int64_t>(avenues.size()))
        skip.push_back("avenue-count");
    s += showFields(kEvent, rec, in, {}, skip);
    if (haveAvenues) s += aveText;
    for (; i < parts.size(); ++i) s += rawChunkText(parts[i], in);
    return s + indent + "}\n";
}

// The contents of one language form; false when its events cannot be shown
// as events (the caller shows the form raw).
bool showLanguage(const Chunk &form, const std::string &indent, std::string &out) {
    std::vector<Chunk> parts;
    if (!splitChunks(form.data, form.size, parts)) return false;
    bool eventsShown = false;
    for (const auto &c : parts) {
        if (c.container && c.id == "CAT " && c.type == "EVNT" && !eventsShown) {
            std::vector<Chunk> events;
            if (!splitChunks(c.data, c.size, events) || events.empty()) return false;
            for (const auto &e : events) {
                std::string t =
                    e.container && e.id == "FORM" && e.type == "EVNT" ? showEvent(e, indent) : "";
                if (t.empty()) return false;
                out += t;
            }
            eventsShown = true;
        } else if (c.container && c.id == "CAT " && c.type == "EVNT") {
            return false;  // a second event list cannot be told apart from the first
        } else {
            out += showCommon(c, indent, true);
        }
    }
    return true;
}

}  // namespace

bool CompileShotSource(const std::string &file, const std::string &text,
                       std::vector<std::uint8_t> &out, std::string &error,
                       std::vector<std::string> &warnings) {
    Lexer lex(file, text);
    Bytes bytes;
    std::vector<std::string> found;
    if (!lex.failed()) {
        ShotCompiler c{lex, file, found};
        c.file(bytes);
    }
    error = lex.error();
    if (lex.failed()) return false;
    out = std::move(bytes);
    warnings = std::move(found);
    return true;
}

bool CompileShotSource(const std::string &file, const std::string &text,
                       std::vector<std::uint8_t> &out, std::string &error) {
    std::vector<std::string> warnings;
    return CompileShotSource(file, text, out, error, warnings);
}

bool DumpShot(const std::uint8_t *data, std::size_t size, std::string &out, std::string &error) {
    std::vector<Chunk> top;
    if (!splitChunks(data, size, top) || top.size() != 1 || !top[0].container ||
        top[0].id != "FORM" || top[0].type != "QVX4") {
        error = "not a shot file (a FORM of type QVX4 that fills the file)";
        return false;
    }
    std::vector<Chunk> level1, langs;
    if (!splitChunks(top[0].data, top[0].size, level1) || level1.empty() || !level1[0].container ||
        level1[0].id != "CAT " || level1[0].type != "LANG" ||
        !splitChunks(level1[0].data, level1[0].size, langs)) {
        error = "the shot file holds no language list (CAT LANG)";
        return false;
    }
    std::string text;
    if (level1.size() == 1 && langs.size() == 1 && langs[0].container && langs[0].id == "FORM" &&
        langs[0].type == "UNKN" && showLanguage(langs[0], "", text)) {
        // Only the usual shape is shown without a language block, and only
        // when it has the blocks the compiler asks for.
        if (text.find("backdrop {") != std::string::npos &&
            text.find("input {") != std::string::npos) {
            out = text;
            return true;
        }
    }
    text.clear();
    for (const auto &l : langs) {
        std::string body;
        if (l.container && l.id == "FORM" && showLanguage(l, "    ", body)) {
            text += "language " + quote(l.type) + " {\n" + body + "}\n";
        } else {
            error = "the language list holds a chunk that is not a language form";
            return false;
        }
    }
    for (std::size_t i = 1; i < level1.size(); ++i) text += rawChunkText(level1[i], "");
    out = text;
    return true;
}

std::vector<std::vector<int>> ShotSourceLines(const std::string &text) {
    std::vector<std::vector<int>> events;
    Lexer lex("", text);
    int depth = 0, base = 0;  // base: inside a language block
    bool inEvent = false;
    while (!lex.atEnd()) {
        const Token t = lex.next();
        if (t.kind == Tok::Symbol && t.text == "{") {
            ++depth;
        } else if (t.kind == Tok::Symbol && t.text == "}") {
            if (--depth <= base) inEvent = false;
            if (depth < base) base = depth;
        } else if (t.kind == Tok::Word && t.text == "language" && depth == 0) {
            base = 1;
        } else if (t.kind == Tok::Word && t.text == "event" && depth == base) {
            events.push_back({t.line});
            inEvent = true;
        } else if (t.kind == Tok::Word && t.text == "avenue" && inEvent && depth == base + 1) {
            events.back().push_back(t.line);
        }
    }
    return events;
}

int ShotCommand(int argc, char **argv) {
    auto usage = [] {
        std::fputs("usage: qvxtool shot compile SRC.txt OUT.SHT\n       qvxtool shot dump IN.SHT\n",
                   stderr);
        return 2;
    };
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    auto slurp = [](const char *path, std::string &s) {
        std::ifstream f(path, std::ios::binary);
        if (!f) return false;
        std::ostringstream ss;
        ss << f.rdbuf();
        s = ss.str();
        return true;
    };
    if (cmd == "compile" && argc == 4) {
        std::string text, error;
        if (!slurp(argv[2], text)) {
            std::fprintf(stderr, "qvxtool shot: cannot read %s\n", argv[2]);
            return 1;
        }
        Bytes out;
        std::vector<std::string> warnings;
        if (!CompileShotSource(argv[2], text, out, error, warnings)) {
            std::fprintf(stderr, "qvxtool shot: %s\n", error.c_str());
            return 1;
        }
        for (const std::string &w : warnings) std::fprintf(stderr, "qvxtool shot: %s\n", w.c_str());
        if (out.size() > 32767) {
            std::fprintf(
                stderr,
                "qvxtool shot: %s: the shot file would be %zu bytes; the player reads at most "
                "32767\n",
                argv[2], out.size());
            return 1;
        }
        if (int err = vpc::writeFileAtomically(argv[3], out)) {
            std::fprintf(stderr, "qvxtool shot: %s: cannot write (%s)\n", argv[3],
                         std::strerror(err));
            return 1;
        }
        return 0;
    }
    if (cmd == "dump" && argc == 3) {
        std::string data, text, error;
        if (!slurp(argv[2], data)) {
            std::fprintf(stderr, "qvxtool shot: cannot read %s\n", argv[2]);
            return 1;
        }
        if (!DumpShot(reinterpret_cast<const std::uint8_t *>(data.data()), data.size(), text,
                      error)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    return usage();
}

}  // namespace qvxtool
