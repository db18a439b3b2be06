// SPDX-License-Identifier: GPL-3.0-or-later
// Reading ILBM pictures and ANIM animations back into colour indices, for
// the decoders that give the encoders their sources again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/iff/iff_write.h"

namespace tools {

// A picture as the file holds it, with the encoder options that write it.
struct IlbmPicture {
    Indexed pic;  // palette: every CMAP entry, 8-bit values
    IlbmOptions options;
};

bool DecodeIlbm(const Bytes &file, IlbmPicture &out, std::string &err);

struct AnimFrames {
    std::vector<Indexed> frames;  // the pictures in playing order, one palette
    IlbmOptions options;
    int fps = 0;
};

// A method-5 animation as the encoder writes it: the first picture, one
// delta per frame and two that lead back to the start.
bool DecodeAnim(const Bytes &file, AnimFrames &out, std::string &err);

// The encoder options that differ from its defaults, as command-line words.
std::string OptionWords(const IlbmOptions &o, int defaultPlanes);

}  // namespace tools
