// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS console on the host's standard output. Into a pipe or a file the
// bytes go exactly as the program wrote them; to a terminal they go as text
// (code page 437 turned into UTF-8), so that no byte a program writes can
// drive the terminal (set its title, its colours, move its cursor).
#pragma once

#include <string>
#include <string_view>

namespace vpc {

struct HostOptions;

enum class ConsoleOutput { Raw, Text };

// --console=raw|text, or else text when standard output is a terminal.
ConsoleOutput consoleOutputFor(const HostOptions &options);

// The console bytes as UTF-8 text: CR, LF, TAB and BS as themselves, BEL as
// nothing, NUL as a blank, every other byte as the code page 437 character a
// DOS screen shows for it (0x10 as U+25BA, ESC as U+2190).
std::string consoleAsText(std::string_view bytes);

// How console text reaches standard output from now on (Raw at first).
void setStdoutConsole(ConsoleOutput mode);
void writeConsoleToStdout(std::string_view bytes);

}  // namespace vpc
