// The player's entry: the program QVXPLAY as the virtual PC runs it.
#pragma once

int QvxMain(int argc, char **argv);

// The one orderly exit after graphics are up: takes everything down, prints msg, exits 0.
[[noreturn]] void CloseDown(const char *msg);
