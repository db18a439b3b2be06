// The player's entry: the program QVXPLAY as the virtual PC runs it.
#pragma once

#include <cstdint>

int QvxMain(int argc, char **argv);

// The orderly shut-down used by every fatal condition once graphics are up:
// takes the subsystems down, restores the text screen, prints `message` (if
// any) and ends the program with code 0. The ends a player reaches or asks
// for (the disc's last shot, Ctrl+Esc) pass `fatal` false.
[[noreturn]] void CloseDown(const char *message, bool fatal = true);

// The DOS critical-error handler: 1 asks DOS to retry, 2 to abort. Read
// faults are retried up to nine times per shot.
int CritErrHndl(std::uint16_t errval, std::uint16_t ax, std::uint16_t bp, std::uint16_t si);
