// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// argv[0] is "nxl".
int NxlToolMain(int argc, char **argv);
