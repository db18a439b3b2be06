// SPDX-License-Identifier: GPL-3.0-or-later
// Printing an NXL file as its readable source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nxltool {

// The source of any byte sequence. With a picture prefix, pictures are written as
// PREFIX-NNNN.png and named by their file name alone (the source goes beside them);
// without, and for every frame the readable forms cannot give back byte for byte,
// frames are printed as raw bytes. Empty error on success.
std::string dumpNxl(const std::vector<std::uint8_t> &file, const std::string &picturePrefix,
                    std::string &text);

// qvxtool nxl dump IN [OUT.txt]: 0 on success.
int dumpCommand(const std::string &inPath, const std::string &outPath);

}  // namespace nxltool
