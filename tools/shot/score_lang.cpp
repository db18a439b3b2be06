// SPDX-License-Identifier: GPL-3.0-or-later
// Compiler and decompiler of the score-script language.
#include "tools/shot/score_lang.h"

#include <cstring>

#include "player/shot/scores.h"

namespace qvxtool {

namespace {

constexpr int kMaxPayload = 126;  // the skip length is a signed byte: 1 + payload <= 127

struct Compiler {
    Lexer &lex;
    std::vector<std::uint8_t> &out;

    bool record(std::uint8_t op, const std::vector<std::uint8_t> &payload, int line) {
        if (payload.size() > kMaxPayload) {
            lex.failAt(line, "statement too long for one record (" +
                                 std::to_string(payload.size()) + " bytes, at most " +
                                 std::to_string(kMaxPayload) + ")");
            return false;
        }
        out.push_back(op);
        out.push_back(static_cast<std::uint8_t>(payload.size() + 1));
        out.insert(out.end(), payload.begin(), payload.end());
        return true;
    }

    static void text(std::vector<std::uint8_t> &p, const std::string &s) {
        p.insert(p.end(), s.begin(), s.end());
        p.push_back(0);
    }

    bool operand(std::vector<std::uint8_t> &p) {
        const Token &t = lex.peek();
        std::string s;
        if (t.kind == Tok::Variable)
            s = "$" + t.text;
        else if (t.kind == Tok::String)
            s = t.text;
        else if (t.kind == Tok::Number)
            s = std::to_string(t.number);
        else {
            lex.fail("a value (a number, a string or a $variable)");
            return false;
        }
        if (s.find('\0') != std::string::npos) {
            lex.failAt(t.line, "a value cannot hold a NUL byte");
            return false;
        }
        lex.next();
        text(p, s);
        return true;
    }

    bool target(std::vector<std::uint8_t> &p) {
        if (lex.peek().kind != Tok::Variable || lex.peek().text.empty()) {
            lex.fail("a $variable to set");
            return false;
        }
        text(p, "$" + lex.next().text);
        return true;
    }

    bool relop(std::vector<std::uint8_t> &p) {
        static const struct {
            const char *s;
            std::uint8_t op;
        } ops[] = {{"==", kROpEq}, {"!=", kROpNe}, {">", kROpGt}, {"<", kROpLt}};
        for (auto &o : ops)
            if (lex.isSymbol(o.s)) {
                lex.next();
                p.push_back(o.op);
                return true;
            }
        lex.fail("a comparison (== != > <)");
        return false;
    }

    // An arithmetic operator if one follows; 0 if none.
    std::uint8_t aop() {
        static const struct {
            const char *s;
            std::uint8_t op;
        } ops[] = {{"+", kAOpAdd}, {"-", kAOpSub}, {"*", kAOpMul}, {"/", kAOpDiv}};
        for (auto &o : ops)
            if (lex.isSymbol(o.s)) {
                lex.next();
                return o.op;
            }
        return 0;
    }

    bool block(int line) {
        if (!lex.expectSymbol("{")) return false;
        if (!statements(true)) return false;
        if (!lex.isSymbol("}")) {
            lex.failAt(line, "expected '}' to close the block opened here");
            return false;
        }
        lex.next();
        return record(kOpEndIf, {}, line);
    }

    bool statement() {
        const Token t = lex.peek();
        std::vector<std::uint8_t> p;
        if (t.kind == Tok::Variable) {
            if (!target(p) || !lex.expectSymbol("=") || !operand(p)) return false;
            if (lex.isSymbol(".")) {
                lex.next();
                p.push_back('.');
                return operand(p) && record(kOpConcat, p, t.line);
            }
            if (std::uint8_t op = aop()) {
                p.push_back(op);
                return operand(p) && record(kOpArith, p, t.line);
            }
            return record(kOpAssign, p, t.line);
        }
        if (t.kind != Tok::Word) {
            lex.fail("a statement");
            return false;
        }
        const std::string &w = t.text;
        if (w == "if") {
            lex.next();
            if (!operand(p) || !relop(p) || !operand(p)) return false;
            return record(kOpIf, p, t.line) && block(t.line);
        }
        if (w == "ifcalc") {
            lex.next();
            if (!target(p) || !relop(p) || !operand(p)) return false;
            std::uint8_t op = aop();
            if (!op) {
                lex.fail("an arithmetic operator (+ - * /)");
                return false;
            }
            p.push_back(op);
            if (!operand(p)) return false;
            return record(kOpIfArith, p, t.line) && block(t.line);
        }
        static const struct {
            const char *w;
            std::uint8_t op;
        } fileOps[] = {
            {"goto", kOpGoTo}, {"load", kOpLoad}, {"save", kOpSave}, {"exists", kOpExists}};
        for (auto &f : fileOps)
            if (w == f.w) {
                lex.next();
                return operand(p) && record(f.op, p, t.line);
            }
        if (w == "draw-games") {
            lex.next();
            return record(kOpDrawGames, p, t.line);
        }
        if (w == "nop") {
            lex.next();
            std::int64_t op;
            if (!lex.expectNumber(op, "an opcode", 0, 254)) return false;
            return record(static_cast<std::uint8_t>(op), p, t.line);
        }
        if (w == "bytes") {
            lex.next();
            if (!lex.expectSymbol("(")) return false;
            while (!lex.isSymbol(")")) {
                std::int64_t b;
                if (!lex.expectNumber(b, "a byte", 0, 255)) return false;
                out.push_back(static_cast<std::uint8_t>(b));
            }
            lex.next();
            return true;
        }
        lex.fail(
            "a statement (a $variable, if, ifcalc, goto, load, save, exists, draw-games, nop, "
            "bytes)");
        return false;
    }

    bool statements(bool inBlock) {
        (void)inBlock;
        while (!lex.failed() && !lex.atEnd() && !lex.isSymbol("}"))
            if (!statement()) return false;
        return !lex.failed();
    }
};

bool simpleName(const std::string &s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c <= ' ' || c >= 0x7F || std::strchr("{}()\",#", c)) return false;
    return true;
}

bool plainNumber(const std::string &s) {
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i >= s.size() || s.size() - i > 9) return false;
    if (s[i] == '0' && s.size() - i > 1) return false;
    if (s == "-0") return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::string showOperand(const std::string &s) {
    if (!s.empty() && s[0] == '$')
        return "$" + (simpleName(s.substr(1)) ? s.substr(1) : quote(s.substr(1)));
    if (plainNumber(s)) return s;
    return quote(s);
}

}  // namespace

bool CompileScoreStatements(Lexer &lex, std::vector<std::uint8_t> &out) {
    Compiler c{lex, out};
    if (!c.statements(false)) return false;
    out.push_back(kOpEnd);
    return true;
}

bool CompileScore(const std::string &file, const std::string &text, std::vector<std::uint8_t> &out,
                  std::string &error) {
    Lexer lex(file, text);
    if (!lex.failed()) {
        CompileScoreStatements(lex, out);
        if (!lex.failed() && !lex.atEnd()) lex.fail("a statement");
    }
    error = lex.error();
    return !lex.failed();
}

bool DecompileScore(const std::uint8_t *data, std::size_t size, const std::string &indent,
                    std::string &out) {
    std::string text;
    int depth = 0;
    std::size_t p = 0;
    auto line = [&](const std::string &s) {
        text += indent + std::string(4 * depth, ' ') + s + "\n";
    };
    auto relName = [](std::uint8_t op) -> const char * {
        switch (op) {
            case kROpEq:
                return "==";
            case kROpNe:
                return "!=";
            case kROpGt:
                return ">";
            case kROpLt:
                return "<";
        }
        return nullptr;
    };
    auto aopName = [](std::uint8_t op) -> const char * {
        switch (op) {
            case kAOpAdd:
                return "+";
            case kAOpSub:
                return "-";
            case kAOpMul:
                return "*";
            case kAOpDiv:
                return "/";
        }
        return nullptr;
    };
    while (true) {
        if (p >= size) return false;  // no end mark
        std::uint8_t op = data[p];
        if (op == kOpEnd) {
            if (p + 1 != size || depth != 0) return false;
            break;
        }
        if (p + 2 > size) return false;
        int l = static_cast<std::int8_t>(data[p + 1]);
        if (l < 1 || p + 1 + l > size) return false;
        std::size_t q = p + 2, end = p + 1 + l;
        bool ok = true;
        auto textAt = [&]() -> std::string {
            const void *nul = ok && q < end ? std::memchr(data + q, 0, end - q) : nullptr;
            if (!nul) {
                ok = false;
                return {};
            }
            std::string s(reinterpret_cast<const char *>(data + q));
            q += s.size() + 1;
            return s;
        };
        auto byteAt = [&]() -> std::uint8_t {
            if (!ok || q >= end) {
                ok = false;
                return 0;
            }
            return data[q++];
        };
        auto targetText = [&](const std::string &t) -> std::string {
            if (t.size() < 2 || t[0] != '$') ok = false;
            return ok ? showOperand(t) : "";
        };
        std::string s;
        switch (op) {
            case kOpAssign: {
                std::string t = textAt(), a = textAt();
                s = targetText(t) + " = " + showOperand(a);
                break;
            }
            case kOpArith:
            case kOpConcat: {
                std::string t = textAt(), a = textAt();
                std::uint8_t o = byteAt();
                std::string b = textAt();
                const char *name = op == kOpConcat ? (o == '.' ? "." : nullptr) : aopName(o);
                if (!name) ok = false;
                s = targetText(t) + " = " + showOperand(a) + " " + (name ? name : "") + " " +
                    showOperand(b);
                break;
            }
            case kOpIf: {
                std::string a = textAt();
                const char *r = relName(byteAt());
                std::string b = textAt();
                if (!r) ok = false;
                s = "if " + showOperand(a) + " " + (r ? r : "") + " " + showOperand(b) + " {";
                break;
            }
            case kOpIfArith: {
                std::string t = textAt();
                const char *r = relName(byteAt());
                std::string a = textAt();
                const char *o = aopName(byteAt());
                std::string b = textAt();
                if (!r || !o) ok = false;
                s = "ifcalc " + targetText(t) + " " + (r ? r : "") + " " + showOperand(a) + " " +
                    (o ? o : "") + " " + showOperand(b) + " {";
                break;
            }
            case kOpEndIf:
                if (depth == 0) ok = false;
                break;
            case kOpGoTo:
                s = "goto " + showOperand(textAt());
                break;
            case kOpLoad:
                s = "load " + showOperand(textAt());
                break;
            case kOpSave:
                s = "save " + showOperand(textAt());
                break;
            case kOpExists:
                s = "exists " + showOperand(textAt());
                break;
            case kOpDrawGames:
                s = "draw-games";
                break;
            default:
                s = "nop " + std::to_string(op);
                break;
        }
        if (!ok || q != end) return false;
        if (op == kOpEndIf) {
            --depth;
            line("}");
        } else {
            line(s);
            if (op == kOpIf || op == kOpIfArith) ++depth;
        }
        p = end;
    }
    // Only a form that compiles back to the same bytes is shown.
    std::vector<std::uint8_t> again;
    std::string error;
    if (!CompileScore("<decompiled>", text, again, error)) return false;
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) return false;
    out += text;
    return true;
}

}  // namespace qvxtool
