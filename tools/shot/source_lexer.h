// SPDX-License-Identifier: GPL-3.0-or-later
// Tokens of the shot source and score-script languages.
//
// Words ([A-Za-z_][A-Za-z0-9_.-]*), numbers (-12, 0x1F), times in seconds
// (3s, 3.5s: the text without the s), quoted strings with
// \" \\ \n \xNN escapes, variables ($NAME, up to a blank or one of {}()",),
// and the symbols { } ( ) , = == != > < + - * / and ".". '#' starts a
// comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvxtool {

enum class Tok { Word, Number, String, Variable, Symbol, Seconds, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // the word, the string's bytes, the variable's name, the symbol, the time
    std::int64_t number = 0;
    int line = 0;
};

class Lexer {
  public:
    Lexer(std::string file, const std::string &text);

    const Token &peek() const { return tokens_[pos_]; }
    Token next() { return pos_ + 1 < tokens_.size() ? tokens_[pos_++] : tokens_[pos_]; }
    bool atEnd() const { return peek().kind == Tok::End; }
    bool isSymbol(const char *s) const { return peek().kind == Tok::Symbol && peek().text == s; }
    bool isWord(const char *w) const { return peek().kind == Tok::Word && peek().text == w; }

    // Errors name the file, the line and what was expected; the first one is kept.
    void fail(const std::string &expected);
    void failAt(int line, const std::string &message);
    bool failed() const { return !error_.empty(); }
    const std::string &error() const { return error_; }

    // Consumes what is expected or records an error.
    bool expectSymbol(const char *s);
    bool expectWord(std::string &out, const char *what);
    bool expectString(std::string &out, const char *what);
    bool expectNumber(std::int64_t &out, const char *what, std::int64_t lo, std::int64_t hi);

  private:
    std::string file_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::string error_;
};

std::string describe(const Token &t);
// A string as source text: quoted with escapes.
std::string quote(const std::string &s);

}  // namespace qvxtool
