// SPDX-License-Identifier: GPL-3.0-or-later
// Building IFF files: chunks, ByteRun1, bitplanes, ILBM forms and ANIM deltas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/iff/png_read.h"

namespace tools {

using Bytes = std::vector<std::uint8_t>;

void PutBe16(Bytes &b, std::uint16_t v);
void PutBe32(Bytes &b, std::uint32_t v);
// Appends type, big-endian length, data and a pad byte when the length is odd.
void AppendChunk(Bytes &out, const char *type, const Bytes &data);
Bytes Form(const char *formType, const Bytes &chunks);

Bytes ByteRun1(const std::uint8_t *src, std::size_t n);

// The fewest bitplanes (at least 1) that index `colours` colours.
int PlanesFor(std::size_t colours);

struct IlbmOptions {
    int planes = 0;        // 0: the fewest that hold the colours (or 6 for HAM)
    bool compress = true;  // ByteRun1, else none
    bool mask = false;     // a mask plane after each row's bitplanes
    bool ham = false;      // hold-and-modify from true colour (6 planes)
    int pageWidth = 0;     // 0: the picture's size
    int pageHeight = 0;
    bool camg = true;  // write a CAMG chunk
};

// A picture as colour indices (or HAM codes) with its palette (0xRRGGBB).
struct Indexed {
    int width = 0, height = 0;
    int planes = 0;
    bool ham = false;
    std::vector<std::uint8_t> pix;
    std::vector<std::uint32_t> palette;
};

// Exact palette of the picture's colours in order of first appearance, or a HAM6 encoding.
bool Quantise(const RgbImage &img, const IlbmOptions &opt, Indexed &out, std::string &err);
// Maps a picture onto an existing palette; false when a colour is missing.
bool MapToPalette(const RgbImage &img, const std::vector<std::uint32_t> &palette, int planes,
                  Indexed &out, std::string &err);
// Bitplane rows of one picture row: planes rows of width/8 bytes, MSB leftmost.
void PlaneRows(const Indexed &pic, int y, int planes, Bytes &out);
Bytes BmhdChunkData(const Indexed &pic, const IlbmOptions &opt);
Bytes CmapChunkData(const std::vector<std::uint32_t> &palette, int entries);
Bytes BodyChunkData(const Indexed &pic, const IlbmOptions &opt);
// Makes the body fit the player's limit: packed as asked, else stored the
// other way where that fits (and opt.compress changed to say so). Empty on
// success; else the sizes, the limit and what to do.
std::string FitBody(const Indexed &pic, IlbmOptions &opt);
// The chunks of an ILBM form (without the FORM header): BMHD, CAMG, CMAP, BODY.
Bytes IlbmChunks(const Indexed &pic, const IlbmOptions &opt, const Bytes &extraBeforeBody = {});
Bytes EncodeIlbm(const Indexed &pic, const IlbmOptions &opt);

// A method-5 delta taking `from` (the picture two frames back) to `to`.
Bytes Method5Delta(const Indexed &from, const Indexed &to, int planes);

}  // namespace tools
