// SPDX-License-Identifier: GPL-3.0-or-later
// IFF pictures (ILBM), animations (ANIM, delta method 5) and samples (8SVX).
//
// Chunk types are the raw four bytes of the file held in file order in a
// 32-bit value; they are compared, never byte-swapped.
#pragma once

#include <cstdint>

struct FileInfo;
struct ViewRec;
struct AnimFrame;

using ifftag = std::uint32_t;

// The four characters of a chunk type as the file stores them.
constexpr ifftag IffTag(const char (&s)[5]) {
    return static_cast<ifftag>(static_cast<std::uint8_t>(s[0])) |
           static_cast<ifftag>(static_cast<std::uint8_t>(s[1])) << 8 |
           static_cast<ifftag>(static_cast<std::uint8_t>(s[2])) << 16 |
           static_cast<ifftag>(static_cast<std::uint8_t>(s[3])) << 24;
}

inline constexpr ifftag IFF_NONE = IffTag("NONE");
inline constexpr ifftag IFF_FORM = IffTag("FORM");
inline constexpr ifftag IFF_LIST = IffTag("LIST");
inline constexpr ifftag IFF_PROP = IffTag("PROP");
inline constexpr ifftag IFF_CAT = IffTag("CAT ");
inline constexpr ifftag IFF_BODY = IffTag("BODY");
inline constexpr ifftag IFF_8SVX = IffTag("8SVX");
inline constexpr ifftag IFF_VHDR = IffTag("VHDR");
inline constexpr ifftag IFF_NAME = IffTag("NAME");
inline constexpr ifftag IFF_COPY = IffTag("(c) ");
inline constexpr ifftag IFF_AUTH = IffTag("AUTH");
inline constexpr ifftag IFF_ANNO = IffTag("ANNO");
inline constexpr ifftag IFF_ATAK = IffTag("ATAK");
inline constexpr ifftag IFF_RLSE = IffTag("RLSE");
inline constexpr ifftag IFF_ILBM = IffTag("ILBM");
inline constexpr ifftag IFF_BMHD = IffTag("BMHD");
inline constexpr ifftag IFF_CAMG = IffTag("CAMG");
inline constexpr ifftag IFF_CMAP = IffTag("CMAP");
inline constexpr ifftag IFF_CRNG = IffTag("CRNG");
inline constexpr ifftag IFF_CCRT = IffTag("CCRT");
inline constexpr ifftag IFF_DPPS = IffTag("DPPS");
inline constexpr ifftag IFF_DPAN = IffTag("DPAN");
inline constexpr ifftag IFF_ANIM = IffTag("ANIM");
inline constexpr ifftag IFF_ANHD = IffTag("ANHD");
inline constexpr ifftag IFF_DLTA = IffTag("DLTA");

inline constexpr std::uint32_t kCamgHam = 0x800;       // CAMG bit: hold-and-modify
inline constexpr int kHamSpec = 0x4000;                // mode capability: shows HAM pictures
inline constexpr std::uint32_t kBodyBlock = 32768;     // bytes per read of a picture body
inline constexpr std::uint32_t kTransferSize = 65536;  // the shared transfer buffer
inline constexpr int kDeltaOffsets = 16;               // 32-bit offsets leading a DLTA

struct IFFChunkHdr {
    ifftag ChunkType;
    std::uint32_t ChunkLen;
};

using Masking = std::uint8_t;
using Compression = std::uint8_t;

struct BitMapHeader {
    std::uint16_t w, h;
    std::int16_t x, y;
    std::uint8_t nPlanes;
    Masking masking;
    Compression compression;
    std::uint8_t pad1;
    std::uint16_t transparentColor;
    std::uint8_t xAspect, yAspect;
    std::int16_t pageWidth, pageHeight;
};
inline constexpr int kBmhdSize = 20;

struct AnimationHeader {
    std::uint8_t operation;
    std::uint8_t mask;
    std::uint16_t w, h;
    std::int16_t x, y;
    std::uint32_t abstime;
    std::uint32_t reltime;  // the frame's delay in 1/60 s
    std::uint8_t interleave;
    std::uint8_t pad0;
    std::uint32_t bits;
    std::uint8_t pad[16];
};
inline constexpr int kAnhdSize = 40;

struct DPANChunk {
    std::uint16_t version;  // left as stored
    std::uint16_t nframes;
    std::uint8_t fps;
    std::uint8_t pad[3];
};
inline constexpr int kDpanSize = 8;

struct Voice8Header {
    std::uint32_t oneShotHiSamples;
    std::uint32_t repeatHiSamples;
    std::uint32_t samplesPerHiCycle;
    std::uint16_t samplesPerSec;
    std::uint8_t otOctave;
    std::uint8_t sCompression;
    std::int32_t volume;
};
inline constexpr int kVhdrSize = 20;

// Decoding of the fixed-size records from their stored bytes (big-endian).
void ParseBMHD(const std::uint8_t *b, BitMapHeader *h);
void ParseANHD(const std::uint8_t *b, AnimationHeader *h);
void ParseDPAN(const std::uint8_t *b, DPANChunk *d);
void ParseVHDR(const std::uint8_t *b, Voice8Header *v);

ViewRec *ReadIFF(FileInfo *fi);
std::uint32_t ReadIFF8SVX(FileInfo *fi, std::uint16_t *rate);

// Reader steps (GetIffHdr starts at a chunk header, the others at chunk data).
int GetIffHdr(FileInfo *fi, ifftag *type, std::uint32_t *length);
int SkipIFF(FileInfo *fi, std::int64_t length);  // signed: records may be read past a short chunk
int ReadIFFANIM(FileInfo *fi, ViewRec *view, std::int32_t len, int spooled);
int ReadIFFILBM(FileInfo *fi, ViewRec *view, AnimFrame *frame, int AnimOnly, std::int32_t len);
int ReadIFFBMHD(FileInfo *fi, BitMapHeader *bmhd, std::uint32_t len);
int ReadIFFCAMG(FileInfo *fi, std::uint32_t *camg, std::uint32_t len);
int ReadIFFDPAN(FileInfo *fi, DPANChunk *dpan, std::uint32_t len);
int ReadIFFCMAP(FileInfo *fi, std::uint8_t **pal, std::uint32_t len);
int ReadIFFBODY(FileInfo *fi, ViewRec *view, std::uint32_t len, int anANIM);
int ReadIFFANHD(FileInfo *fi, AnimationHeader *anhd, std::uint32_t len);
int ReadIFFDLTA(FileInfo *fi, ViewRec *view, AnimFrame *frame, std::uint32_t len);
// Reverses the data bytes of a 320-wide delta of `len` bytes for the 256-colour writer.
void ConvDelta(ViewRec *view, std::uint8_t *delta, std::uint32_t len);
int Read8SVX(FileInfo *fi, std::int32_t len, Voice8Header *header);
