// SPDX-License-Identifier: GPL-3.0-or-later
// The IFF reader: ILBM pictures, ANIM animations (method 5) into XMS, 8SVX headers.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/iff_chunks.h"
#include "player/graphics/iff.h"
#include "player/graphics/planar.h"
#include "player/graphics/view.h"
#include "player/graphics/xms_io.h"
#include "player/services/services.h"
#include "player/stream/stream.h"

namespace {

constexpr int kDosNoMemory = 8;  // errno value DOS gives when memory runs out
constexpr std::int64_t kMaxSeek = 0x7FFFFFFE;

// The four bytes of a chunk type, in file order, as an ifftag.
ifftag RawTag(const std::uint8_t *b) {
    return vpc::ByteCursor(b, 4).le32();
}
std::int64_t Even(std::int64_t n) {
    return n + (n & 1);
}

// Reads exactly n bytes (n <= 65535); false on a short read or an error.
bool ReadExact(FileInfo *fi, void *buf, std::uint32_t n) {
    return bread(fi, buf, static_cast<std::uint16_t>(n)) == static_cast<int>(n);
}

// Skips from the current position; lengths are signed, for a record read past a short chunk.
int Skip(FileInfo *fi, std::int64_t length) {
    return SkipIFF(fi, length);
}

}  // namespace

void ParseBMHD(const std::uint8_t *b, BitMapHeader *h) {
    vpc::ByteCursor c(b, kBmhdSize);
    h->w = c.be16();
    h->h = c.be16();
    h->x = static_cast<std::int16_t>(c.be16());
    h->y = static_cast<std::int16_t>(c.be16());
    h->nPlanes = c.u8();
    h->masking = c.u8();
    h->compression = c.u8();
    h->pad1 = c.u8();
    h->transparentColor = c.be16();
    h->xAspect = c.u8();
    h->yAspect = c.u8();
    h->pageWidth = static_cast<std::int16_t>(c.be16());
    h->pageHeight = static_cast<std::int16_t>(c.be16());
}

void ParseANHD(const std::uint8_t *b, AnimationHeader *h) {
    vpc::ByteCursor c(b, kAnhdSize);
    h->operation = c.u8();
    h->mask = c.u8();
    h->w = c.be16();
    h->h = c.be16();
    h->x = static_cast<std::int16_t>(c.be16());
    h->y = static_cast<std::int16_t>(c.be16());
    h->abstime = c.be32();
    h->reltime = c.be32();
    h->interleave = c.u8();
    h->pad0 = c.u8();
    h->bits = c.be32();
    std::memcpy(h->pad, c.bytes(sizeof h->pad).data(), sizeof h->pad);
}

void ParseDPAN(const std::uint8_t *b, DPANChunk *d) {
    vpc::ByteCursor c(b, kDpanSize);
    std::memcpy(&d->version, c.bytes(2).data(), 2);  // left as stored
    d->nframes = c.be16();
    d->fps = c.u8();
    std::memcpy(d->pad, c.bytes(sizeof d->pad).data(), sizeof d->pad);
}

void ParseVHDR(const std::uint8_t *b, Voice8Header *v) {
    vpc::ByteCursor c(b, kVhdrSize);
    v->oneShotHiSamples = c.be32();
    v->repeatHiSamples = c.be32();
    v->samplesPerHiCycle = c.be32();
    v->samplesPerSec = c.be16();
    v->otOctave = c.u8();
    v->sCompression = c.u8();
    v->volume = static_cast<std::int32_t>(c.be32());
}

int GetIffHdr(FileInfo *fi, ifftag *type, std::uint32_t *length) {
    std::uint8_t b[kIffHeaderSize];
    if (bread(fi, b, kIffHeaderSize) != kIffHeaderSize) return -1;
    vpc::ByteCursor c(b, kIffHeaderSize);
    IffHeader h;
    IffReadHeader(c, h);
    *type = RawTag(reinterpret_cast<const std::uint8_t *>(h.id));
    *length = h.length;
    return 0;
}

// Seeks forward by length rounded up to even. A length beyond what a seek can
// carry fails rather than wrapping round to a backward seek.
int SkipIFF(FileInfo *fi, std::int64_t length) {
    std::int64_t n = Even(length);
    if (n > kMaxSeek || n < -kMaxSeek) return -1;
    if (n == 0) return 0;
    return bseek(fi, static_cast<std::int32_t>(n), 1) < 0 ? -1 : 0;
}

int ReadIFFBMHD(FileInfo *fi, BitMapHeader *bmhd, std::uint32_t len) {
    if (len < kBmhdSize) {
        Skip(fi, len);
        return 1;
    }
    std::uint8_t b[kBmhdSize];
    if (!ReadExact(fi, b, kBmhdSize)) return -1;
    Skip(fi, static_cast<std::int64_t>(len) - kBmhdSize);
    ParseBMHD(b, bmhd);
    return 0;
}

int ReadIFFANHD(FileInfo *fi, AnimationHeader *anhd, std::uint32_t len) {
    if (len < kAnhdSize) {
        Skip(fi, len);
        return 1;
    }
    std::uint8_t b[kAnhdSize];
    if (!ReadExact(fi, b, kAnhdSize)) return -1;
    Skip(fi, static_cast<std::int64_t>(len) - kAnhdSize);
    ParseANHD(b, anhd);
    return 0;
}

int ReadIFFCAMG(FileInfo *fi, std::uint32_t *camg, std::uint32_t len) {
    std::uint8_t b[4];
    if (!ReadExact(fi, b, 4)) return -1;
    Skip(fi, static_cast<std::int64_t>(len) - 4);
    *camg = vpc::ByteCursor(b, 4).be32();
    return 0;
}

int ReadIFFDPAN(FileInfo *fi, DPANChunk *dpan, std::uint32_t len) {
    std::uint8_t b[kDpanSize];
    if (!ReadExact(fi, b, kDpanSize)) return -1;
    Skip(fi, static_cast<std::int64_t>(len) - kDpanSize);
    ParseDPAN(b, dpan);
    return 0;
}

int ReadIFFCMAP(FileInfo *fi, std::uint8_t **pal, std::uint32_t len) {
    std::int64_t n = Even(len);
    std::uint8_t *buf = n > 0 && n <= 65520
                            ? static_cast<std::uint8_t *>(dmalloc(static_cast<std::uint16_t>(n)))
                            : nullptr;
    if (!buf) {
        Skip(fi, n);
        return 1;
    }
    if (!ReadExact(fi, buf, static_cast<std::uint32_t>(n))) {
        dfree(buf);
        return -1;
    }
    ShiftPal(buf, static_cast<int>(len / 3));
    *pal = buf;
    return 0;
}

int ReadIFFBODY(FileInfo *fi, ViewRec *view, std::uint32_t len, int anANIM) {
    std::int64_t n = Even(len);
    // The body is drawn from the 64 KB transfer buffer; a longer one would overrun it.
    if (n > kTransferSize) {
        sdblog("BODY of %ld bytes is over the %ld-byte limit\n\r", static_cast<long>(len),
               static_cast<long>(kTransferSize));
        return -1;
    }
    if (!view->XMSBuffer) return -1;
    view->DataPos = static_cast<std::int32_t>(view->XMSSize);
    view->DataLen = static_cast<std::int32_t>(n);
    std::uint32_t done = 0;
    while (done < n) {
        std::uint32_t block = static_cast<std::uint32_t>(n) - done;
        if (block > kBodyBlock) block = kBodyBlock;
        if (!ReadExact(fi, view->XMSBuffer + done, block)) {
            sdblog("bread failed\n\r");
            return -1;
        }
        done += block;
    }
    if (anANIM) {
        if (ConvToXms(view->XMSBuffer, view->XMSHandle, static_cast<std::uint32_t>(view->DataPos),
                      static_cast<std::uint32_t>(view->DataLen)) != 1) {
            sdblog("XMS_Move failed!\n\r");
            return -1;
        }
        view->XMSSize += static_cast<std::uint32_t>(view->DataLen);
    }
    return 0;
}

void ConvDelta(ViewRec *view, std::uint8_t *delta, std::uint32_t len) {
    int planes = view->NumPlanes < 8 ? view->NumPlanes : 8;
    for (int p = 0; p < planes; ++p) {
        std::uint32_t ofs;
        std::memcpy(&ofs, delta + 4 * p, 4);
        if (ofs != 0 && ofs < len) ConvAnim(delta + ofs, delta + len, 40);
    }
}

int ReadIFFDLTA(FileInfo *fi, ViewRec *view, AnimFrame *frame, std::uint32_t len) {
    std::int64_t n = Even(len);
    if (n >= 65536 || !view->XMSBuffer) return 1;
    std::uint8_t *buf = view->XMSBuffer;
    if (!ReadExact(fi, buf, static_cast<std::uint32_t>(n))) return 1;
    // Offsets the chunk is too short to hold count as "plane unchanged".
    vpc::ByteCursor offsets(buf, static_cast<std::size_t>(n));
    for (int i = 0; i < kDeltaOffsets; ++i) {
        std::uint32_t ofs = offsets.be32();
        if (4 * i + 4 <= n) std::memcpy(buf + 4 * i, &ofs, 4);
    }
    if (view->OrigX == 320) ConvDelta(view, buf, static_cast<std::uint32_t>(n));
    frame->AnimData = view->XMSBuffer;
    frame->DltaSize = static_cast<std::uint32_t>(n);
    frame->DltaOffset = view->XMSSize;
    if (ConvToXms(buf, view->XMSHandle, frame->DltaOffset, frame->DltaSize) != 1) return -1;
    view->XMSSize += frame->DltaSize;
    return 0;
}

int ReadIFFILBM(FileInfo *fi, ViewRec *view, AnimFrame *frame, int AnimOnly, std::int32_t Len) {
    int hasBMHD = 0, hasCAMG = 0, modes = 0;
    BitMapHeader bmhd{};
    std::uint32_t palBytes = 0;
    std::int64_t left = Len;
    while (left > 0) {
        ifftag type;
        std::uint32_t clen;
        if (GetIffHdr(fi, &type, &clen) != 0) return -1;
        left -= 8;
        if (type == IFF_BMHD && AnimOnly == 0) {
            if (ReadIFFBMHD(fi, &bmhd, clen) == 0) {
                view->XMSBuffer = XL_TransferBuffer();
                hasBMHD = 1;
            }
        } else if (type == IFF_CAMG && AnimOnly == 0) {
            std::uint32_t camg = 0;
            if (ReadIFFCAMG(fi, &camg, clen) == 0) {
                hasCAMG = 1;
                if (camg & kCamgHam) modes = kHamSpec;
            }
        } else if (type == IFF_CMAP && AnimOnly == 0) {
            std::uint8_t *pal = nullptr;
            if (ReadIFFCMAP(fi, &pal, clen) == 0) {
                if (view->Pallette) dfree(view->Pallette);
                view->Pallette = pal;
                palBytes = clen / 3 * 3;
            }
        } else if (type == IFF_DPAN && AnimOnly == 0) {
            if (ReadIFFDPAN(fi, &view->DPAN, clen) == 0)
                view->NumAnim = static_cast<std::int16_t>(view->DPAN.nframes);
        } else if (type == IFF_BODY && AnimOnly == 0) {
            if (!hasBMHD) return -1;
            if (!hasCAMG && bmhd.nPlanes == 6) modes = kHamSpec;
            if (SelectViewMode(view, bmhd.pageWidth, bmhd.pageHeight, bmhd.nPlanes, modes) != 0) {
                sdblog("Could not find ViewMode W: %d H: %d\r\n", bmhd.pageWidth, bmhd.pageHeight);
                return -1;
            }
            view->CompMode = bmhd.compression;
            view->TColour = static_cast<std::int16_t>(bmhd.transparentColor);
            view->MaskMode = bmhd.masking == 1 ? 1 : 0;
            if (ReadIFFBODY(fi, view, clen, frame != nullptr) != 0) {
                sdblog("ReadIFFBODY failed\n\r");
                return -1;
            }
        } else if (type == IFF_ANHD && frame) {
            if (ReadIFFANHD(fi, &frame->Hdr.Iff, clen) != 0) {
                sdblog("ReadIFFANHD failed\n\r");
                return -1;
            }
            // A second ANHD in one frame must not link the frame twice.
            bool linked = frame->LastFr != nullptr || view->AnFrames == frame;
            if (!linked) {
                if (!view->AnFrames)
                    view->AnFrames = frame;
                else
                    AddToAnimList(view->AnFrames, frame);
                if (view->DPAN.nframes == 0)
                    view->NumAnim = static_cast<std::int16_t>(view->NumAnim + 1);
            }
        } else if (type == IFF_DLTA && frame) {
            if (ReadIFFDLTA(fi, view, frame, clen) != 0) {
                sdblog("ReadIFFDLTA failed\n\r");
                return -1;
            }
        } else {
            SkipIFF(fi, clen);
        }
        left -= Even(clen);
    }
    // A CMAP shorter than the mode's colour count is completed with black, so that
    // the colour-table and fade routines never read past it.
    std::uint32_t want = 3u * static_cast<std::uint32_t>(view->PalSize);
    if (AnimOnly == 0 && view->Pallette && palBytes < want && want <= 768) {
        auto *full = static_cast<std::uint8_t *>(dmalloc(static_cast<std::uint16_t>(want)));
        if (full) {
            std::memcpy(full, view->Pallette, palBytes);
            std::memset(full + palBytes, 0, want - palBytes);
            dfree(view->Pallette);
            view->Pallette = full;
        }
    }
    return 0;
}

int ReadIFFANIM(FileInfo *fi, ViewRec *view, std::int32_t Len, int spooled) {
    int n = 0;
    std::int64_t left = Len;
    while (left > 0) {
        ifftag type;
        std::uint32_t clen;
        int r = GetIffHdr(fi, &type, &clen);
        if (r != 0) {
            sdblog("iffhdr failed\n\r");
            return r;
        }
        std::uint8_t ft[4];
        if (!ReadExact(fi, ft, 4)) return -1;
        left -= 12;
        std::int64_t rest = static_cast<std::int64_t>(clen) - 4;
        if (type == IFF_FORM && RawTag(ft) == IFF_ILBM) {
            AnimFrame *frame = AllocAnimFrame();
            if (!frame) return 1;
            if (rest > 0x7FFFFFFF) rest = 0x7FFFFFFF;
            r = ReadIFFILBM(fi, view, frame, n, static_cast<std::int32_t>(rest));
            if (r != 0) {
                sdblog("readiffilbm failed\n\r");
                if (!frame->LastFr && view->AnFrames != frame) DisposeAnimFrame(frame);
                return r;
            }
            // A frame without an ANHD (the key frame) is never linked into
            // the list, so nothing else would give it back.
            if (!frame->LastFr && view->AnFrames != frame) DisposeAnimFrame(frame);
            if (spooled) return 0;
            ++n;
        } else if (SkipIFF(fi, rest) != 0) {
            return -1;
        }
        left -= rest;
    }
    return 0;
}

ViewRec *ReadIFF(FileInfo *fi) {
    ViewRec *view = AllocView();
    if (!view) {
        errno = kDosNoMemory;
        return nullptr;
    }
    int forms = 0;
    int result = 0;
    ifftag type;
    std::uint32_t clen;
    while (GetIffHdr(fi, &type, &clen) == 0) {
        if (type != IFF_FORM) {
            if (SkipIFF(fi, clen) != 0) break;
            continue;
        }
        ++forms;
        std::uint8_t ft[4];
        if (!ReadExact(fi, ft, 4)) {
            result = -1;
            break;
        }
        std::int64_t rest = static_cast<std::int64_t>(clen) - 4;
        if (rest > 0x7FFFFFFF) rest = 0x7FFFFFFF;
        ifftag formType = RawTag(ft);
        if (formType == IFF_ILBM) {
            view->AnimType = 0;
            result = ReadIFFILBM(fi, view, nullptr, 0, static_cast<std::int32_t>(rest));
            break;
        }
        if (formType == IFF_ANIM) {
            if (view->XMSHandle == 0) {
                std::int64_t kb = (rest + 1023) / 1024;
                std::uint16_t handle = 0;
                if (kb > 0xFFFF ||
                    XMS_Alloc(static_cast<std::uint16_t>(kb < 1 ? 1 : kb), &handle) != 1) {
                    DisposeView(view);
                    CloseDown("Out of XMS Memory.");
                }
                view->XMSHandle = handle;
            }
            view->XMSBuffer = nullptr;
            view->XMSSize = 0;
            view->AnimType = 1;
            result = ReadIFFANIM(fi, view, static_cast<std::int32_t>(rest), 0);
            break;
        }
        if (SkipIFF(fi, rest) != 0) break;
    }
    if (forms == 0 || result != 0) {
        sdblog("File Error - dumping NewView\n\r");
        DisposeView(view);
        return nullptr;
    }
    return view;
}

int Read8SVX(FileInfo *fi, std::int32_t Len, Voice8Header *header) {
    int hasVHDR = 0;
    std::int64_t left = Len;
    while (left > 0) {
        ifftag type;
        std::uint32_t clen;
        if (GetIffHdr(fi, &type, &clen) != 0) return -1;
        left -= 8;
        if (type == IFF_VHDR) {
            std::uint8_t b[kVhdrSize];
            if (clen < kVhdrSize || !ReadExact(fi, b, kVhdrSize)) return -1;
            Skip(fi, static_cast<std::int64_t>(clen) - kVhdrSize);
            ParseVHDR(b, header);
            hasVHDR = 1;
        } else if (type == IFF_BODY) {
            return hasVHDR ? 0 : 1;
        } else if (SkipIFF(fi, clen) != 0) {
            return -1;
        }
        left -= Even(clen);
    }
    return -1;
}

std::uint32_t ReadIFF8SVX(FileInfo *fi, std::uint16_t *rate) {
    int forms = 0;
    int err = 0;
    std::uint32_t length = 0;
    ifftag type;
    std::uint32_t clen;
    while (GetIffHdr(fi, &type, &clen) == 0) {
        if (type == IFF_FORM) {
            ++forms;
            std::uint8_t ft[4];
            if (!ReadExact(fi, ft, 4)) {
                err = -1;
                break;
            }
            if (RawTag(ft) == IFF_8SVX) {
                Voice8Header header{};
                std::int64_t rest = static_cast<std::int64_t>(clen) - 4;
                err = Read8SVX(fi, static_cast<std::int32_t>(rest > 0x7FFFFFFF ? 0x7FFFFFFF : rest),
                               &header);
                if (header.sCompression != 0) return 0;
                length = header.oneShotHiSamples + header.repeatHiSamples;
                *rate = header.samplesPerSec;
                break;
            }
            err = SkipIFF(fi, static_cast<std::int64_t>(clen) - 4);
        } else {
            err = SkipIFF(fi, clen);
        }
        if (err != 0) break;
    }
    if (err != 0) sdblog("8SVX fileerr!\n");
    return forms && err == 0 ? length : 0;
}
