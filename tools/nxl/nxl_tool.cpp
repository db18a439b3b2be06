// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool nxl: encode an NXL stream from its source, or dump one as source.
#include "tools/nxl/nxl_tool.h"

#include <cstdio>
#include <cstring>

#include "tools/nxl/nxl_dump.h"
#include "tools/nxl/nxl_encode.h"

int NxlToolMain(int argc, char **argv) {
    if (argc >= 4 && !std::strcmp(argv[1], "encode"))
        return nxltool::encodeCommand(argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && !std::strcmp(argv[1], "dump"))
        return nxltool::dumpCommand(argv[2], argc == 4 ? argv[3] : "");
    std::fprintf(
        stderr,
        "usage: qvxtool nxl encode SRC.txt OUT.NXL\n"
        "       qvxtool nxl dump IN.NXL [OUT.txt]   (pictures go beside OUT.txt as PNG)\n");
    return 2;
}
