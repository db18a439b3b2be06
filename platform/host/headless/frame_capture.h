// SPDX-License-Identifier: GPL-3.0-or-later
// Capturing the displayed pictures: a PNG each time the picture changes
// (--capture-frames=DIR, named by the 60 Hz tick it appeared at, %08lld.png;
// when two retraces fall in one tick the later picture is kept), one line
// "tick hash" per change (--frame-hashes=FILE, FNV-1a 64 of the R, G, B
// bytes of every pixel, row by row, in hex), and screenshots on request.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/options.h"
#include "platform/machine/host.h"

namespace vpc {

class Machine;

std::uint64_t frameHash(const FrameView &frame);

// Starts the captures the options ask for on the machine's VGA.
bool setUpFrameCapture(Machine &m, const HostOptions &options, std::string &error);

// Writes the picture now on the screen of the current machine as a PNG.
bool saveScreenshot(const std::string &path);

}  // namespace vpc
