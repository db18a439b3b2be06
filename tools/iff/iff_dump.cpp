// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool iff dump: the chunk tree of an IFF file with its headers decoded.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/iff_chunks.h"
#include "player/graphics/iff.h"
#include "tools/iff/iff_commands.h"

namespace tools {

namespace {

std::string TagText(const char *b) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (b[i] >= 32 && b[i] < 127) ? b[i] : '?';
    return s;
}

void DumpChunkData(const std::string &type, const std::uint8_t *d, std::size_t n, int depth) {
    std::string pad(static_cast<std::size_t>(depth * 2 + 2), ' ');
    if (type == "BMHD" && n >= kBmhdSize) {
        BitMapHeader h;
        ParseBMHD(d, &h);
        std::printf(
            "%sraster %ux%u at %d,%d, %u planes, masking %u, compression %u, transparent %u, "
            "aspect %u:%u, page %dx%d\n",
            pad.c_str(), h.w, h.h, h.x, h.y, h.nPlanes, h.masking, h.compression,
            h.transparentColor, h.xAspect, h.yAspect, h.pageWidth, h.pageHeight);
    } else if (type == "CAMG" && n >= 4) {
        std::uint32_t v = vpc::ByteCursor(d, n).be32();
        std::printf("%smodes 0x%08X%s\n", pad.c_str(), v, (v & kCamgHam) ? " (HAM)" : "");
    } else if (type == "CMAP") {
        std::printf("%s%zu colours\n", pad.c_str(), n / 3);
        for (std::size_t i = 0; i + 2 < n && i < 3 * 16; i += 3)
            std::printf("%s  %2zu: %3u %3u %3u\n", pad.c_str(), i / 3, d[i], d[i + 1], d[i + 2]);
        if (n / 3 > 16) std::printf("%s  ...\n", pad.c_str());
    } else if (type == "DPAN" && n >= kDpanSize) {
        DPANChunk p;
        ParseDPAN(d, &p);
        std::printf("%s%u frames, %u fps\n", pad.c_str(), p.nframes, p.fps);
    } else if (type == "ANHD" && n >= kAnhdSize) {
        AnimationHeader h;
        ParseANHD(d, &h);
        std::printf(
            "%soperation %u, mask %u, %ux%u at %d,%d, abstime %u, reltime %u, interleave %u, bits "
            "0x%X\n",
            pad.c_str(), h.operation, h.mask, h.w, h.h, h.x, h.y, h.abstime, h.reltime,
            h.interleave, h.bits);
    } else if (type == "VHDR" && n >= kVhdrSize) {
        Voice8Header v;
        ParseVHDR(d, &v);
        std::printf(
            "%sone-shot %u, repeat %u, per cycle %u, %u Hz, octaves %u, compression %u, volume "
            "0x%X\n",
            pad.c_str(), v.oneShotHiSamples, v.repeatHiSamples, v.samplesPerHiCycle,
            v.samplesPerSec, v.otOctave, v.sCompression, static_cast<unsigned>(v.volume));
    } else if (type == "DLTA" && n >= 64) {
        std::printf("%splane offsets:", pad.c_str());
        vpc::ByteCursor offsets(d, n);
        for (int p = 0; p < 8; ++p) std::printf(" %u", offsets.be32());
        std::printf("\n");
    }
}

// Walks the chunks of `data` (at `base` in the file); groups open a level.
void DumpChunks(std::span<const std::uint8_t> data, std::size_t base, int depth) {
    std::string pad(static_cast<std::size_t>(depth * 2), ' ');
    IffChunks chunks(data);
    IffChunk c;
    while (chunks.next(c)) {
        const std::string type = TagText(c.id);
        const std::size_t at = base + c.offset;
        if (c.group) {
            std::printf("%s%08zX %s %u %s%s\n", pad.c_str(), at, type.c_str(), c.length,
                        TagText(c.type).c_str(), c.cut ? " (cut short)" : "");
            DumpChunks(c.body, at + 12, depth + 1);
        } else {
            std::printf("%s%08zX %s %u%s\n", pad.c_str(), at, type.c_str(), c.length,
                        c.cut ? " (cut short)" : "");
            DumpChunkData(type, c.body.data(), c.body.size(), depth);
        }
    }
    if (chunks.stray())
        std::printf("%s%08zX %zu stray bytes\n", pad.c_str(), base + chunks.pos(), chunks.stray());
}

}  // namespace

int IffCommand(int argc, char **argv) {
    if (argc != 2 || std::string(argv[0]) != "dump") {
        std::fprintf(stderr, "usage: qvxtool iff dump FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvxtool iff: %s: cannot open (%s)\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    DumpChunks(data, 0, 0);
    // Chunks the reader could walk are printed whatever they are; a file that
    // does not start with a group chunk is no IFF file.
    if (data.size() < 12 ||
        (std::memcmp(data.data(), "FORM", 4) && std::memcmp(data.data(), "LIST", 4) &&
         std::memcmp(data.data(), "CAT ", 4))) {
        std::fprintf(stderr,
                     "qvxtool iff: %s: not an IFF file (no FORM, LIST or CAT at the start)\n",
                     argv[1]);
        return 1;
    }
    return 0;
}

}  // namespace tools
