// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/iff/iff_decode.h"

#include <cstring>

#include "common/iff_chunks.h"

namespace tools {

namespace {

std::uint32_t Be32(const std::uint8_t *p) {
    return vpc::ByteCursor(p, 4).be32();
}
int Be16(const std::uint8_t *p) {
    return vpc::ByteCursor(p, 2).be16();
}

struct Chunk {
    std::string id;
    const std::uint8_t *data;
    std::size_t size;
};

// The chunks of [p, p + n); false when one runs past the end.
bool Chunks(const std::uint8_t *p, std::size_t n, std::vector<Chunk> &out) {
    IffChunks walk({p, n});
    IffChunk c;
    while (walk.next(c)) {
        if (c.cut) return false;
        out.push_back({std::string(c.id, 4), p + c.offset + kIffHeaderSize, c.length});
    }
    return walk.stray() == 0;  // a last pad byte may be missing
}

bool Unpack(const std::uint8_t *&p, const std::uint8_t *end, bool compressed, std::uint8_t *row,
            int n) {
    if (!compressed) {
        if (end - p < n) return false;
        if (n > 0) std::memcpy(row, p, static_cast<std::size_t>(n));
        p += n;
        return true;
    }
    int at = 0;
    while (at < n) {
        if (p >= end) return false;
        int c = static_cast<std::int8_t>(*p++);
        if (c >= 0) {
            if (end - p < c + 1 || at + c + 1 > n) return false;
            std::memcpy(row + at, p, static_cast<std::size_t>(c + 1));
            p += c + 1;
            at += c + 1;
        } else if (c != -128) {
            if (p >= end || at - c + 1 > n) return false;
            std::memset(row + at, *p++, static_cast<std::size_t>(-c + 1));
            at += -c + 1;
        }
    }
    return true;
}

// BMHD, CAMG, CMAP and BODY of an ILBM form's chunks.
bool ReadPicture(const std::vector<Chunk> &chunks, IlbmPicture &out, std::string &err) {
    const Chunk *bmhd = nullptr, *body = nullptr, *cmap = nullptr;
    bool camg = false;
    std::uint32_t modes = 0;
    for (const Chunk &c : chunks) {
        if (c.id == "BMHD" && c.size >= 20) bmhd = &c;
        if (c.id == "BODY") body = &c;
        if (c.id == "CMAP") cmap = &c;
        if (c.id == "CAMG" && c.size >= 4) camg = true, modes = Be32(c.data);
    }
    if (!bmhd || !body) {
        err = "not a picture (no BMHD or BODY)";
        return false;
    }
    Indexed &pic = out.pic;
    pic.width = Be16(bmhd->data);
    pic.height = Be16(bmhd->data + 2);
    pic.planes = bmhd->data[8];
    int masking = bmhd->data[9], compression = bmhd->data[10];
    out.options.planes = pic.planes;
    out.options.mask = masking == 1;
    out.options.compress = compression == 1;
    out.options.camg = camg;
    out.options.ham = pic.ham = (modes & 0x800) != 0;
    out.options.pageWidth = Be16(bmhd->data + 16);
    out.options.pageHeight = Be16(bmhd->data + 18);
    if (out.options.pageWidth == pic.width && out.options.pageHeight == pic.height)
        out.options.pageWidth = out.options.pageHeight = 0;  // the encoder's default
    if (pic.ham) {
        err = "a HAM picture holds colour changes, not colours: it has no indexed form";
        return false;
    }
    if (pic.planes < 1 || pic.planes > 8 || compression > 1 || pic.width % 16) {
        err = "planes " + std::to_string(pic.planes) + ", compression " +
              std::to_string(compression) + ", width " + std::to_string(pic.width) +
              ": not a picture the encoder writes";
        return false;
    }
    pic.palette.clear();
    if (cmap)
        for (std::size_t i = 0; i + 2 < cmap->size; i += 3)
            pic.palette.push_back(static_cast<std::uint32_t>(cmap->data[i]) << 16 |
                                  cmap->data[i + 1] << 8 | cmap->data[i + 2]);
    int rowBytes = pic.width / 8;
    // Every row of every plane takes its bytes, or packed at least two bytes
    // for each 128 of them: a BODY too short for the size BMHD gives is
    // refused before a picture of that size is made.
    const std::size_t rows = static_cast<std::size_t>(pic.height) * (pic.planes + (masking == 1));
    const std::size_t leastRow = compression == 1
                                     ? 2 * ((static_cast<std::size_t>(rowBytes) + 127) / 128)
                                     : static_cast<std::size_t>(rowBytes);
    if (leastRow > 0 && body->size / leastRow < rows) {
        err = "the BODY is too short for a " + std::to_string(pic.width) + "x" +
              std::to_string(pic.height) + " picture";
        return false;
    }
    pic.pix.assign(static_cast<std::size_t>(pic.width) * pic.height, 0);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    const std::uint8_t *p = body->data, *end = body->data + body->size;
    for (int y = 0; y < pic.height; ++y)
        for (int plane = 0; plane < pic.planes + (masking == 1 ? 1 : 0); ++plane) {
            if (!Unpack(p, end, compression == 1, row.data(), rowBytes)) {
                err = "the BODY ends inside row " + std::to_string(y);
                return false;
            }
            if (plane == pic.planes) continue;  // the mask
            for (int x = 0; x < pic.width; ++x)
                if (row[static_cast<std::size_t>(x / 8)] & (0x80 >> (x & 7)))
                    pic.pix[static_cast<std::size_t>(y) * pic.width + x] |=
                        static_cast<std::uint8_t>(1 << plane);
        }
    return true;
}

// Applies a method-5 delta to the picture (bitplanes, column by column).
bool ApplyDelta(Indexed &pic, const Chunk &dlta) {
    if (dlta.size < 64) return false;
    int cols = pic.width / 8;
    for (int plane = 0; plane < pic.planes && plane < 8; ++plane) {
        std::uint32_t ofs = Be32(dlta.data + 4 * plane);
        if (!ofs) continue;
        if (ofs >= dlta.size) return false;
        const std::uint8_t *p = dlta.data + ofs, *end = dlta.data + dlta.size;
        const std::uint8_t bit = static_cast<std::uint8_t>(1 << plane);
        for (int c = 0; c < cols; ++c) {
            if (p >= end) return false;
            int ops = *p++, y = 0;
            auto put = [&](std::uint8_t v) {
                if (y >= pic.height) return false;
                for (int k = 0; k < 8; ++k) {
                    std::uint8_t &px = pic.pix[static_cast<std::size_t>(y) * pic.width + c * 8 + k];
                    px = static_cast<std::uint8_t>((v & (0x80 >> k)) ? px | bit : px & ~bit);
                }
                ++y;
                return true;
            };
            for (int o = 0; o < ops; ++o) {
                if (p >= end) return false;
                int op = *p++;
                if (op == 0) {
                    if (end - p < 2) return false;
                    int n = *p++;
                    std::uint8_t v = *p++;
                    for (int k = 0; k < n; ++k)
                        if (!put(v)) return false;
                } else if (op < 0x80) {
                    y += op;
                } else {
                    int n = op & 0x7F;
                    if (end - p < n) return false;
                    for (int k = 0; k < n; ++k)
                        if (!put(*p++)) return false;
                }
            }
        }
    }
    return true;
}

bool Form(const Bytes &file, const char *type, std::vector<Chunk> &inner, std::string &err) {
    if (file.size() < 12 || std::memcmp(file.data(), "FORM", 4) ||
        std::memcmp(file.data() + 8, type, 4) || Be32(file.data() + 4) < 4 ||
        Be32(file.data() + 4) > file.size() - 8) {
        err = std::string("not an IFF ") + type + " file (no FORM " + type + ")";
        return false;
    }
    if (!Chunks(file.data() + 12, Be32(file.data() + 4) - 4, inner)) {
        err = "a chunk runs past the end of the file";
        return false;
    }
    return true;
}

}  // namespace

bool DecodeIlbm(const Bytes &file, IlbmPicture &out, std::string &err) {
    std::vector<Chunk> chunks;
    return Form(file, "ILBM", chunks, err) && ReadPicture(chunks, out, err);
}

bool DecodeAnim(const Bytes &file, AnimFrames &out, std::string &err) {
    std::vector<Chunk> forms;
    if (!Form(file, "ANIM", forms, err)) return false;
    std::vector<std::vector<Chunk>> parts;
    for (const Chunk &f : forms) {
        if (f.id != "FORM" || f.size < 4 || std::memcmp(f.data, "ILBM", 4)) {
            err = "the animation holds a chunk that is no FORM ILBM";
            return false;
        }
        parts.emplace_back();
        if (!Chunks(f.data + 4, f.size - 4, parts.back())) {
            err = "a chunk runs past the end of its frame";
            return false;
        }
    }
    IlbmPicture first;
    if (parts.empty() || !ReadPicture(parts[0], first, err)) return false;
    int n = 0;
    for (const Chunk &c : parts[0])
        if (c.id == "DPAN" && c.size >= 5) n = Be16(c.data + 2), out.fps = c.data[4];
    if (n < 2 || static_cast<int>(parts.size()) != n + 2) {
        err = "the animation's " + std::to_string(parts.size()) +
              " forms are not a first picture and a delta for each of its " + std::to_string(n) +
              " frames and two more";
        return false;
    }
    out.options = first.options;
    out.frames.assign(static_cast<std::size_t>(n), first.pic);
    for (int k = 1; k < n; ++k) {
        const Chunk *dlta = nullptr;
        for (const Chunk &c : parts[static_cast<std::size_t>(k)])
            if (c.id == "DLTA") dlta = &c;
        Indexed &to = out.frames[static_cast<std::size_t>(k)];
        to = out.frames[static_cast<std::size_t>(k < 2 ? 0 : k - 2)];
        if (!dlta || !ApplyDelta(to, *dlta)) {
            err = "the delta of frame " + std::to_string(k + 1) + " cannot be read";
            return false;
        }
    }
    return true;
}

std::string OptionWords(const IlbmOptions &o, int defaultPlanes) {
    std::string s;
    if (o.planes && o.planes != defaultPlanes) s += " --planes " + std::to_string(o.planes);
    if (!o.compress) s += " --compress none";
    if (o.mask) s += " --mask";
    if (!o.camg) s += " --no-camg";
    if (o.pageWidth || o.pageHeight)
        s += " --page " + std::to_string(o.pageWidth) + "x" + std::to_string(o.pageHeight);
    return s;
}

}  // namespace tools
