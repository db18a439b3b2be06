// SPDX-License-Identifier: GPL-3.0-or-later
// What the player can use, for the encoders to check what they write: the
// player's own screen-mode table and size limits, so a file the tools write
// is one the player takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct ScreenMode {
    int width = 0, height = 0;
    int planes = 0;  // colours: 1 << planes
    bool ham = false;
};

// The player's screen modes, in the order of its mode table.
std::vector<ScreenMode> ScreenModes();

// Empty when the player has a screen mode for a picture of this page size
// and depth (as its IFF reader chooses one); else what is wrong and what to
// do, e.g. "640x200 shows at most 16 colours (4 planes), the picture needs
// 32 colours (5 planes); reduce to 16 colours with --colours 16".
std::string PictureModeProblem(int width, int height, int planes, bool ham);

// The screen size nearest to width x height among the player's modes.
ScreenMode NearestScreenSize(int width, int height);

// The most colours a screen mode of this size shows (0: no mode of that size).
int MostColoursAt(int width, int height);

std::size_t MaxShotSampleBytes();  // a shot sample, in the stream sound buffer
std::uint32_t StreamSoundRate();   // the only rate stream sound plays at
int MaxStreamWidth();              // the stream screen
int MaxStreamHeight();
std::size_t MaxShotFileBytes();  // what the shot reader reads
std::size_t MaxSongBytes();      // the song loader's 16-bit size
std::size_t MaxBodyBytes();      // a picture's BODY, read into the transfer buffer

// Why the player's picture reader refuses an ILBM or ANIM file that is a
// well-formed IFF: a BODY over MaxBodyBytes() or a page size and depth with
// no screen mode. Empty when neither (or when the file is no picture at all).
std::string PictureFileProblem(const std::vector<std::uint8_t> &file);

}  // namespace tools
