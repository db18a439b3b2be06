// SPDX-License-Identifier: GPL-3.0-or-later
// The readable source of an NXL stream: one statement a line, each a keyword
// and its options (docs/nxl-format.md). Parsing only checks the form; the
// encoder reads the pictures and sounds the statements name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nxltool {

// One entry of an input table: "on CODE ACTION ARG [if ...] [once|frame|stays]".
struct InputEntry {
    int code = 0;  // 0..7
    std::uint8_t action = 0, arg = 0, test = 0, score = 0, value = 0;
    std::uint8_t binding = 0;  // high four bits of the entry's type
    int line = 0;
};

struct Statement {
    std::string kind;  // screen picture sound audio effect effect-slice input bar raw end stream
    int line = 0;
    std::string file;                                      // picture, sound, effect
    std::map<std::string, std::vector<std::string>> opts;  // option -> its arguments
    std::vector<InputEntry> entries;                       // input
    std::vector<std::uint8_t> data;                        // audio, effect-slice, raw, screen extra
    bool has(const std::string &k) const { return opts.count(k) != 0; }
};

struct Source {
    std::vector<Statement> statements;
};

// Empty error on success, else "NAME:LINE: what was expected".
std::string parseSource(std::string_view text, const std::string &name, Source &out);

// Numbers in the source: decimal or 0x hex. False when s is not one or exceeds max.
bool parseNumber(const std::string &s, std::uint64_t max, std::uint64_t &out);

// Input code and action words.
extern const char *const kCodeNames[8];
const char *actionName(std::uint8_t action);  // null for actions without a word

}  // namespace nxltool
