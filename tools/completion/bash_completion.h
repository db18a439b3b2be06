// SPDX-License-Identifier: GPL-3.0-or-later
// Bash completion scripts, made from the tables the programs parse their
// command lines with: the host options of qvxplay, qvxinstall and qvxrun,
// and qvxtool's commands with the words each takes.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qvxtool {

struct CompletedCommand {
    const char *name;
    const char *words;  // the verbs and options it takes, separated by spaces
};

// The completion script for `program`: "qvxtool" completes `commands`; any
// other name completes the host options, then files, with `extraWords`
// (options a program takes besides the host options) offered too.
std::string bashCompletion(const std::string &program, std::span<const CompletedCommand> commands,
                           const std::vector<std::string> &extraWords = {});

}  // namespace qvxtool
