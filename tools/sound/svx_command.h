// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool 8svx: encode a WAV file as an IFF 8SVX sample, dump an 8SVX file.
#pragma once

#include <string>
#include <vector>

#include "tools/sound/svx_file.h"

namespace tools {

// argv[0] is the command's name, argv[1] the action ("encode" or "dump"); returns the exit status.
int SvxCommand(int argc, char **argv);

struct SvxEncodeOptions {
    int rateHz = 16000;    // the rate the samples are stored at
    long loopStart = -1;   // first sample of the repeating part; -1 = no loop
    long loopLength = -1;  // its length; -1 = to the end
    double volume = 1.0;   // 0..1 into the header's volume
    std::string name;      // NAME chunk
};

// Reads any sound file libsndfile reads, mixes it to mono, converts it to the
// rate asked for and quantises it to signed 8 bits. false with `error` set.
bool EncodeSvx(const std::string &in, const SvxEncodeOptions &o, SvxSample &out,
               std::string &error);
// The dump text of a parsed file.
std::string DumpSvx(const SvxParsed &p);

}  // namespace tools
