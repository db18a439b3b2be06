// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in command interpreter (the program COMSPEC names): the subset of
// COMMAND.COM that the installer and its batch files use. It runs inside the
// program on the confined DOS drives; no host shell is ever started.
//
// Commands: COPY, DEL/ERASE, CD/CHDIR, DIR, MD/MKDIR, RD/RMDIR, REM, ECHO,
// TYPE, a drive change ("D:") and the programs registered with
// registerCommandProgram. Output goes to the console unless the line is
// redirected (">nul:", ">nul", or a file name). A program the interpreter
// does not know answers "Bad command or file name", as DOS does.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vpc {

inline constexpr const char *kComspec = "C:\\COMMAND.COM";

// A program the interpreter can run: gets argv (argv[0] is the program's
// name as typed) and returns its exit code.
using CommandProgram = std::function<int(const std::vector<std::string> &args)>;

// Makes NAME (without extension, any case) runnable; replaces an earlier one.
void registerCommandProgram(const std::string &name, CommandProgram program);
void unregisterCommandProgram(const std::string &name);

// Runs one command line; returns the exit code of the program it ran (0 for
// a built-in command that worked, 1 when it failed).
int runCommand(std::string_view line);

// Runs a batch file line by line ("@" and ECHO OFF understood). `name` is a
// DOS path; ".BAT" is added when it has no extension. -1 when it cannot be read.
int runBatchFile(std::string_view name);

// The command interpreter's words of a line: blanks separate, nothing else.
std::vector<std::string> commandWords(std::string_view line);

}  // namespace vpc
