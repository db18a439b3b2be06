// The player's entry: the program QVXPLAY as the virtual PC runs it.
#pragma once

int QvxMain(int argc, char **argv);
