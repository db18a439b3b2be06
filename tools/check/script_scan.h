// SPDX-License-Identifier: GPL-3.0-or-later
// What a compiled score script reads, writes and where it may go, found by
// walking its records the way the interpreter does (without running it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace check {

struct ScriptUse {
    std::vector<std::string> reads;                             // variables read by operands
    std::vector<std::pair<std::string, std::string>> literals;  // name = literal value
    std::vector<std::string> writes;                            // every variable written
    // Where goto records may lead: names the script itself gives (literals, and
    // variables it assigns, concatenates or draws before the goto), and
    // variables it only reads, whose values come from elsewhere in the movie.
    std::vector<std::string> gotoTargets;
    std::vector<std::string> gotoVariables;
    // The shot the script goes to whatever the store holds: its first goto is
    // outside every if and names one shot. Empty when it may not redirect.
    std::string alwaysGoesTo;
    // Its first goto is outside every if and leads to a shot (one or several).
    bool alwaysRedirects = false;
    // Comparisons of a variable with a literal: `if $MOOD == "tired"`.
    struct Comparison {
        std::string variable, literal;
        std::uint8_t op = 0;
        bool variableFirst = true;
    };
    std::vector<Comparison> comparisons;
    bool drawsGames = false;
    bool truncated = false;  // the script runs off its end without 0xFF
};

ScriptUse ScanScript(const std::uint8_t *data, std::size_t size);

}  // namespace check
