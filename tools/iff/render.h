// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing an IFF file through the player's own reader and display routines on
// the current machine's VGA, and taking the scanout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

// Gets the machine ready for the player's display code: views, the transfer
// buffer and the colour table that survives mode sets.
void PrepareDisplay();
// Shows the file (a DOS path) as the player does and takes frame `frame` of an
// animation (0: the first picture). False with a message when it cannot be shown.
bool RenderIff(const char *dosPath, int frame, Picture &out, std::string &err);
// The picture on the screen now, after the next retrace.
Picture Scanout();

}  // namespace tools
