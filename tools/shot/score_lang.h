// SPDX-License-Identifier: GPL-3.0-or-later
// The score-script language: a readable form of compiled score scripts.
//
//   $GOLD = 10                    assignment
//   $GOLD = $GOLD + 1             arithmetic: + - * /
//   $NAME = "ROOM" . $N           concatenation
//   if $GOLD > 9 { ... }          comparison: == != > <, blocks nest
//   ifcalc $LEFT == $A + 1 { }    compares the text LEFT itself with $A + 1
//   goto "NEXT.SHT"               the script's result: the shot to go to
//   load "SAVE1"  save "SAVE1"  exists "SAVE1"
//   draw-games                    draws the three games
//   nop 12                        a record without effect
//   bytes (1 4 ...)               raw bytes, copied as they are
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/shot/source_lexer.h"

namespace qvxtool {

// Compiles statements up to the '}' that closes the script (not consumed)
// and appends them to `out`, ending with 0xFF. False on an error (in lex).
bool CompileScoreStatements(Lexer &lex, std::vector<std::uint8_t> &out);
// Compiles a whole text of statements.
bool CompileScore(const std::string &file, const std::string &text, std::vector<std::uint8_t> &out,
                  std::string &error);

// Turns a compiled script back into statements, each line indented by
// `indent`. False when the bytes have no exact statement form (the caller
// then shows them raw).
bool DecompileScore(const std::uint8_t *data, std::size_t size, const std::string &indent,
                    std::string &out);

}  // namespace qvxtool
