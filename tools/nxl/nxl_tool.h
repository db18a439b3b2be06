#pragma once

// argv[0] is "nxl".
int NxlToolMain(int argc, char **argv);
