// SPDX-License-Identifier: GPL-3.0-or-later
// The tokenizer shared by the shot source and the score-script language.
#include "tools/shot/source_lexer.h"

#include <cctype>
#include <cstdio>

namespace qvxtool {

// Turns source text into a token list in one pass, then gives a parser checked access to it. The
// constructor does all the scanning, so a bad character or number is recorded before the parser
// asks for a token. The expect methods look at the current token and step past it only when it
// fits; otherwise they leave it in place and record an error. Scanner and parser share one error
// slot, in which the first message stays. The quoting at the end writes strings in a form the
// scanner reads back.
static bool wordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// Dashes and dots continue a word but can't start one: fade-in.2 is one Word, and so is a-b, so a
// minus after a word needs a space before it.
static bool wordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

Lexer::Lexer(std::string file, const std::string &text) : file_(std::move(file)) {
    int line = 1;
    std::size_t i = 0, n = text.size();
    // Captures line by reference, so each token gets the line the scan has reached at the time of
    // the push.
    auto push = [&](Tok k, std::string s, std::int64_t v = 0) {
        tokens_.push_back(Token{k, std::move(s), v, line});
    };
    while (i < n && error_.empty()) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '"') {
            std::string s;
            ++i;
            while (i < n && text[i] != '"') {
                // A string can't run over a line end. Stopping here leaves text[i] on the newline,
                // so the check after the loop reports the string as unterminated.
                if (text[i] == '\n') break;
                if (text[i] == '\\' && i + 1 < n) {
                    char e = text[++i];
                    if (e == 'n')
                        s += '\n';
                    else if (e == 'r')
                        s += '\r';
                    else if (e == 't')
                        s += '\t';
                    else if (e == 'x' && i + 2 < n &&
                             std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                             std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                        s += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                        // Moves to the second hex digit; the shared ++i below then leaves the
                        // escape. \x41 gives the single byte 'A'.
                        i += 2;
                    } else
                        s += e;
                    ++i;
                } else {
                    s += text[i++];
                }
            }
            if (i >= n || text[i] != '"') {
                failAt(line, "expected '\"' to end the string");
                break;
            }
            ++i;
            push(Tok::String, s);
        } else if (c == '$') {
            std::size_t j = ++i;
            if (i < n && text[i] == '"') {
                // The quoted form allows names with spaces or delimiters, such as $"my var". It
                // has no escapes: a backslash is part of the name and the next quote ends it.
                std::size_t close = text.find('"', i + 1);
                if (close == std::string::npos) {
                    failAt(line, "expected '\"' to end the variable name");
                    break;
                }
                push(Tok::Variable, text.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            while (i < n && !std::isspace(static_cast<unsigned char>(text[i])) &&
                   std::string("{}()\",#").find(text[i]) == std::string::npos)
                ++i;
            push(Tok::Variable, text.substr(j, i - j));
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && i + 1 < n &&
                    std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                    (tokens_.empty() || tokens_.back().kind == Tok::Symbol ||
                     tokens_.back().kind == Tok::Word))) {
            std::size_t j = i;
            // A minus is a sign only at the start or after a Symbol or Word. After a number it is
            // an operator: 5-3 gives 5, '-', 3, while =-3 gives '=' and -3.
            if (c == '-') ++i;
            int base = 10;
            if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
                base = 16;
                i += 2;
            }
            std::size_t digits = i;
            while (i < n && (base == 16 ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                        : std::isdigit(static_cast<unsigned char>(text[i]))))
                ++i;
            // A time in seconds: 3s, 3.5s.
            if (base == 10 && c != '-' && i > digits) {
                std::size_t k = i;
                if (k + 1 < n && text[k] == '.' &&
                    std::isdigit(static_cast<unsigned char>(text[k + 1]))) {
                    ++k;
                    while (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
                }
                // The s must end the word. 3s is a time, but 3sec falls through to the number
                // check below and is refused there.
                if (k < n && text[k] == 's' && (k + 1 >= n || !wordChar(text[k + 1]))) {
                    if (k - j > 12) {
                        failAt(line, "number too long");
                        break;
                    }
                    // The text is kept without its suffix, so 3.5s is stored as "3.5", and the
                    // numeric value stays 0; readers must use the text.
                    push(Tok::Seconds, text.substr(j, k - j));
                    i = k + 1;
                    continue;
                }
            }
            // Catches 0x with no digits and a letter or underscore stuck to a number, as in 12a. A
            // dot or dash may follow, so 3.5 without the s becomes 3, '.', 5.
            if (i == digits || (i < n && wordChar(text[i]) && text[i] != '.' && text[i] != '-')) {
                failAt(line, "expected a number, found '" + text.substr(j, i - j + 1) + "'");
                break;
            }
            std::string digitsText = text.substr(digits, i - digits);
            // Sign and 0x are not counted, leading zeros are. Twelve digits fit in 64 bits even in
            // hex (48 bits), so stoll below can't throw for range.
            if (digitsText.size() > 12) {
                failAt(line, "number too long");
                break;
            }
            std::int64_t v = std::stoll(digitsText, nullptr, base);
            push(Tok::Number, text.substr(j, i - j), c == '-' ? -v : v);
        } else if (wordStart(c)) {
            std::size_t j = i;
            while (i < n && wordChar(text[i])) ++i;
            push(Tok::Word, text.substr(j, i - j));
        } else {
            std::string two = text.substr(i, 2);
            // Must come before the single characters, or == would split into two '=' tokens. A
            // lone '!' is in neither set and is an error.
            if (two == "==" || two == "!=") {
                push(Tok::Symbol, two);
                i += 2;
            } else if (std::string("{}(),=<>+-*/.").find(c) != std::string::npos) {
                push(Tok::Symbol, std::string(1, c));
                ++i;
            } else {
                failAt(line, std::string("unexpected character '") + c + "'");
                break;
            }
        }
    }
    // Added even for empty text or after an error, so the list is never empty and a parser that
    // runs out of input finds End with a line number.
    tokens_.push_back(Token{Tok::End, "", 0, line});
}

void Lexer::failAt(int line, const std::string &message) {
    // Later errors are often consequences of the first, so they are dropped.
    if (!error_.empty()) return;
    error_ = file_ + ":" + std::to_string(line) + ": " + message;
}

void Lexer::fail(const std::string &expected) {
    failAt(peek().line, "expected " + expected + ", found " + describe(peek()));
}

bool Lexer::expectSymbol(const char *s) {
    if (isSymbol(s)) {
        next();
        return true;
    }
    fail(std::string("'") + s + "'");
    return false;
}

bool Lexer::expectWord(std::string &out, const char *what) {
    if (peek().kind != Tok::Word) {
        fail(what);
        return false;
    }
    out = next().text;
    return true;
}

bool Lexer::expectString(std::string &out, const char *what) {
    if (peek().kind != Tok::String) {
        fail(what);
        return false;
    }
    out = next().text;
    return true;
}

// Both bounds are inclusive. A Seconds token is not accepted as a number, and out is written only
// on success.
bool Lexer::expectNumber(std::int64_t &out, const char *what, std::int64_t lo, std::int64_t hi) {
    if (peek().kind != Tok::Number) {
        fail(what);
        return false;
    }
    if (peek().number < lo || peek().number > hi) {
        // Shows the number as it was written, so a hex value appears in hex beside the decimal
        // bounds.
        failAt(peek().line, std::string(what) + " out of range " + std::to_string(lo) + ".." +
                                std::to_string(hi) + ": " + peek().text);
        return false;
    }
    out = next().number;
    return true;
}

std::string describe(const Token &t) {
    switch (t.kind) {
        case Tok::End:
            return "the end of the file";
        case Tok::String:
            return "the string " + quote(t.text);
        case Tok::Variable:
            return "the variable $" + t.text;
        case Tok::Number:
            return "the number " + t.text;
        case Tok::Seconds:
            return "the time " + t.text + "s";
        case Tok::Word:
            return "'" + t.text + "'";
        case Tok::Symbol:
            return "'" + t.text + "'";
    }
    return "?";
}

// The result has no raw line breaks or control bytes, so it stays on one line and the scanner
// turns it back into the same bytes.
std::string quote(const std::string &s) {
    std::string q = "\"";
    // Unsigned, so that bytes from 0x80 up print as two hex digits instead of a sign-extended
    // value.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            // Two digits, no more and no fewer, match what the scanner takes: byte 1 followed by
            // the character 2 becomes \x012 and reads back as those two bytes.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            q += buf;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

}  // namespace qvxtool
