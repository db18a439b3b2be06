// SPDX-License-Identifier: GPL-3.0-or-later
// The installer program's entry.
#pragma once

#include <cstdint>

namespace inst {

// Runs the installer on the current machine; returns the exit code (the
// program ends through vpc::exitProgram).
int InstallMain(int argc, char **argv);

// Switches to text mode, prints the message and a newline, ends with code 0.
[[noreturn]] void FatalError(const char *message);

// Memory from DOS (paragraphs of the machine's arena); null when none is left.
std::uint8_t *FarAlloc(std::uint64_t bytes);
void FarFree(std::uint8_t *p);

// Loads a whole file of the current directory into DOS memory (`extra` bytes
// more); null when it cannot be opened or no memory is left.
std::uint8_t *LoadWholeFile(const char *name, std::uint32_t extra, std::uint32_t &length);

// Writes TORVA.CFG in the current directory; false (after a warning box) when it failed.
bool WriteConfig();

}  // namespace inst
