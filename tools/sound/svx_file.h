// SPDX-License-Identifier: GPL-3.0-or-later
// IFF 8SVX sample files for the tools: building one from samples, and
// reading one back chunk by chunk for the dump.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

inline constexpr std::uint32_t kSvxFullVolume = 0x10000;  // VHDR volume is 16.16 fixed point

struct SvxSample {
    std::uint32_t oneShotHiSamples = 0;  // the part played once
    std::uint32_t repeatHiSamples = 0;   // the part that repeats after it
    std::uint32_t samplesPerHiCycle = 0;
    std::uint16_t samplesPerSec = 16000;
    std::uint8_t octaves = 1;
    std::uint8_t compression = 0;  // 0 none, 1 Fibonacci delta
    std::uint32_t volume = kSvxFullVolume;
    std::string name;
    std::string annotation;
    std::vector<std::int8_t> body;
};

// The file bytes: FORM 8SVX with VHDR, NAME and ANNO when set, and BODY.
std::vector<std::uint8_t> BuildSvx(const SvxSample &s);

struct SvxChunk {
    std::string id;
    std::uint32_t offset = 0;  // of the chunk header in the file
    std::uint32_t length = 0;  // as the header gives it
};

struct SvxParsed {
    std::vector<SvxChunk> chunks;
    bool haveHeader = false;
    SvxSample sample;  // body holds what the file's BODY holds
};

// Reads the chunks of an 8SVX file; false with `error` set for a file that is not one
// or whose chunks run past its end.
bool ParseSvx(std::span<const std::uint8_t> file, SvxParsed &out, std::string &error);

}  // namespace tools
