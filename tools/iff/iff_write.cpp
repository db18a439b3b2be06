// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/iff/iff_write.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "tools/common/player_limits.h"

namespace tools {

void PutBe16(Bytes &b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void PutBe32(Bytes &b, std::uint32_t v) {
    PutBe16(b, static_cast<std::uint16_t>(v >> 16));
    PutBe16(b, static_cast<std::uint16_t>(v));
}

void AppendChunk(Bytes &out, const char *type, const Bytes &data) {
    out.insert(out.end(), type, type + 4);
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

Bytes Form(const char *formType, const Bytes &chunks) {
    Bytes data(formType, formType + 4);
    data.insert(data.end(), chunks.begin(), chunks.end());
    Bytes out;
    AppendChunk(out, "FORM", data);
    return out;
}

Bytes ByteRun1(const std::uint8_t *src, std::size_t n) {
    Bytes out;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        // A literal run up to the next stretch of three equal bytes.
        std::size_t start = i, len = 0;
        while (i < n && len < 128) {
            if (i + 2 < n && src[i] == src[i + 1] && src[i] == src[i + 2]) break;
            ++i;
            ++len;
        }
        out.push_back(static_cast<std::uint8_t>(len - 1));
        out.insert(out.end(), src + start, src + start + len);
    }
    return out;
}

int PlanesFor(std::size_t colours) {
    int p = 1;
    while ((std::size_t{1} << p) < colours) ++p;
    return p;
}

namespace {

std::uint32_t Comp4(std::uint32_t rgb, int shift) {
    return (rgb >> shift & 0xFF) >> 4;
}

// HAM6: 16 base colours (the most frequent 12-bit colours), then per pixel the
// code whose result is nearest the wanted colour, starting each row from entry 0.
void EncodeHam(const RgbImage &img, Indexed &out) {
    std::map<std::uint32_t, int> freq;
    auto to12 = [](std::uint32_t c) { return Comp4(c, 16) << 8 | Comp4(c, 8) << 4 | Comp4(c, 0); };
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) ++freq[to12(img.at(x, y))];
    std::vector<std::pair<int, std::uint32_t>> order;
    for (auto &[c, n] : freq) order.push_back({-n, c});
    std::sort(order.begin(), order.end());
    std::vector<std::uint32_t> base;
    for (auto &o : order) {
        if (base.size() == 16) break;
        base.push_back(o.second);
    }
    while (base.size() < 16) base.push_back(0);
    out.palette.clear();
    for (std::uint32_t c : base) {
        std::uint32_t r = c >> 8 & 15, g = c >> 4 & 15, b = c & 15;
        out.palette.push_back((r * 17) << 16 | (g * 17) << 8 | b * 17);
    }
    auto dist = [](std::uint32_t a, std::uint32_t b) {
        int d = 0;
        for (int s = 0; s < 12; s += 4) {
            int x = static_cast<int>(a >> s & 15) - static_cast<int>(b >> s & 15);
            d += x * x;
        }
        return d;
    };
    for (int y = 0; y < img.height; ++y) {
        std::uint32_t prev = base[0];
        for (int x = 0; x < img.width; ++x) {
            std::uint32_t want = to12(img.at(x, y));
            int bestCode = 0, bestD = 1 << 30;
            std::uint32_t bestC = base[0];
            for (int i = 0; i < 16; ++i) {
                int d = dist(base[static_cast<std::size_t>(i)], want);
                if (d < bestD) bestD = d, bestCode = i, bestC = base[static_cast<std::size_t>(i)];
            }
            const int ctl[3] = {0x10, 0x20, 0x30};  // blue, red, green
            const int shift[3] = {0, 8, 4};
            for (int k = 0; k < 3; ++k) {
                std::uint32_t v = want >> shift[k] & 15;
                std::uint32_t c = (prev & ~(15u << shift[k])) | v << shift[k];
                int d = dist(c, want);
                if (d < bestD) bestD = d, bestCode = ctl[k] | static_cast<int>(v), bestC = c;
            }
            out.pix[static_cast<std::size_t>(y) * img.width + x] =
                static_cast<std::uint8_t>(bestCode);
            prev = bestC;
        }
    }
}

}  // namespace

bool Quantise(const RgbImage &img, const IlbmOptions &opt, Indexed &out, std::string &err) {
    out.width = img.width;
    out.height = img.height;
    out.pix.assign(static_cast<std::size_t>(img.width) * img.height, 0);
    out.ham = opt.ham;
    if (img.width % 16 != 0) {
        err = "picture width must be a multiple of 16";
        return false;
    }
    if (opt.ham) {
        out.planes = 6;
        EncodeHam(img, out);
        return true;
    }
    std::map<std::uint32_t, int> index;
    out.palette.clear();
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            std::uint32_t c = img.at(x, y);
            auto it = index.find(c);
            if (it == index.end()) {
                it = index.emplace(c, static_cast<int>(out.palette.size())).first;
                out.palette.push_back(c);
            }
            out.pix[static_cast<std::size_t>(y) * img.width + x] =
                static_cast<std::uint8_t>(it->second);
            if (out.palette.size() > 256) {
                err = "more than 256 colours (reduce to 256 colours with --colours 256)";
                return false;
            }
        }
    int need = PlanesFor(out.palette.size());
    out.planes = opt.planes ? opt.planes : need;
    if (out.planes < 1 || out.planes > 8) {
        err = "planes must be 1 to 8";
        return false;
    }
    if (need > out.planes) {
        err = std::to_string(out.palette.size()) + " colours do not fit in " +
              std::to_string(out.planes) + " planes (reduce to " + std::to_string(1 << out.planes) +
              " colours with --colours " + std::to_string(1 << out.planes) + ")";
        return false;
    }
    return true;
}

bool MapToPalette(const RgbImage &img, const std::vector<std::uint32_t> &palette, int planes,
                  Indexed &out, std::string &err) {
    out.width = img.width;
    out.height = img.height;
    out.planes = planes;
    out.ham = false;
    out.palette = palette;
    out.pix.assign(static_cast<std::size_t>(img.width) * img.height, 0);
    std::map<std::uint32_t, int> index;
    for (std::size_t i = 0; i < palette.size(); ++i) index.emplace(palette[i], static_cast<int>(i));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            auto it = index.find(img.at(x, y));
            if (it == index.end()) {
                err = "a colour of a later frame is not in the first frame's palette";
                return false;
            }
            out.pix[static_cast<std::size_t>(y) * img.width + x] =
                static_cast<std::uint8_t>(it->second);
        }
    return true;
}

void PlaneRows(const Indexed &pic, int y, int planes, Bytes &out) {
    int rowBytes = pic.width / 8;
    out.assign(static_cast<std::size_t>(planes) * rowBytes, 0);
    if (pic.width <= 0) return;
    const std::uint8_t *row = &pic.pix[static_cast<std::size_t>(y) * pic.width];
    for (int x = 0; x < pic.width; ++x)
        for (int p = 0; p < planes; ++p)
            if (row[x] >> p & 1)
                out[static_cast<std::size_t>(p) * rowBytes + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x & 7));
}

Bytes BmhdChunkData(const Indexed &pic, const IlbmOptions &opt) {
    Bytes b;
    PutBe16(b, static_cast<std::uint16_t>(pic.width));
    PutBe16(b, static_cast<std::uint16_t>(pic.height));
    PutBe16(b, 0);
    PutBe16(b, 0);
    b.push_back(static_cast<std::uint8_t>(pic.planes));
    b.push_back(opt.mask ? 1 : 0);
    b.push_back(opt.compress ? 1 : 0);
    b.push_back(0);
    PutBe16(b, 0);  // transparent colour
    b.push_back(10);
    b.push_back(11);
    PutBe16(b, static_cast<std::uint16_t>(opt.pageWidth ? opt.pageWidth : pic.width));
    PutBe16(b, static_cast<std::uint16_t>(opt.pageHeight ? opt.pageHeight : pic.height));
    return b;
}

Bytes CmapChunkData(const std::vector<std::uint32_t> &palette, int entries) {
    Bytes b;
    for (int i = 0; i < entries; ++i) {
        std::uint32_t c =
            i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
        b.push_back(static_cast<std::uint8_t>(c >> 16));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

Bytes BodyChunkData(const Indexed &pic, const IlbmOptions &opt) {
    Bytes body, rows, maskRow;
    int rowBytes = pic.width / 8;
    for (int y = 0; y < pic.height; ++y) {
        PlaneRows(pic, y, pic.planes, rows);
        for (int p = 0; p <= pic.planes; ++p) {
            const std::uint8_t *src;
            if (p < pic.planes) {
                src = rows.data() + static_cast<std::size_t>(p) * rowBytes;
            } else {
                if (!opt.mask) break;
                // Opaque wherever the pixel is not colour 0.
                maskRow.assign(static_cast<std::size_t>(rowBytes), 0);
                for (int x = 0; x < pic.width; ++x)
                    if (pic.pix[static_cast<std::size_t>(y) * pic.width + x])
                        maskRow[static_cast<std::size_t>(x / 8)] |=
                            static_cast<std::uint8_t>(0x80 >> (x & 7));
                src = maskRow.data();
            }
            if (opt.compress) {
                Bytes c = ByteRun1(src, static_cast<std::size_t>(rowBytes));
                body.insert(body.end(), c.begin(), c.end());
            } else {
                body.insert(body.end(), src, src + rowBytes);
            }
        }
    }
    return body;
}

std::string FitBody(const Indexed &pic, IlbmOptions &opt) {
    const std::size_t limit = MaxBodyBytes();
    auto fits = [&](std::size_t n) { return n + (n & 1) <= limit; };
    const std::size_t asked = BodyChunkData(pic, opt).size();
    if (fits(asked)) return {};
    IlbmOptions other = opt;
    other.compress = !opt.compress;
    const std::size_t otherSize = BodyChunkData(pic, other).size();
    if (fits(otherSize)) {
        opt.compress = other.compress;
        return {};
    }
    const std::size_t packed = opt.compress ? asked : otherSize,
                      unpacked = opt.compress ? otherSize : asked;
    std::string text = "its BODY would be " + std::to_string(packed) + " bytes packed (" +
                       std::to_string(unpacked) + " unpacked), over the player's limit of " +
                       std::to_string(limit) + " bytes; ";
    // Unpacked, every plane of the picture takes the same room.
    const std::size_t plane = static_cast<std::size_t>(pic.width / 8) * pic.height;
    const int planesFit = static_cast<int>(limit / plane) - (opt.mask ? 1 : 0);
    if (!pic.ham && planesFit >= 1 && planesFit < pic.planes) {
        const int colours = 1 << std::min(planesFit, 8);
        text += "reduce to " + std::to_string(colours) + " colours with --colours " +
                std::to_string(colours) + " (which always fits) or use a smaller picture";
    } else {
        text += "use a smaller picture (such as --fit=320x200)";
    }
    return text;
}

Bytes IlbmChunks(const Indexed &pic, const IlbmOptions &opt, const Bytes &extraBeforeBody) {
    Bytes chunks;
    AppendChunk(chunks, "BMHD", BmhdChunkData(pic, opt));
    if (opt.camg) {
        Bytes camg;
        PutBe32(camg, pic.ham ? 0x800 : 0);
        AppendChunk(chunks, "CAMG", camg);
    }
    int entries = pic.ham ? 16 : std::max<int>(static_cast<int>(pic.palette.size()), 1);
    if (!pic.ham) entries = std::min(entries, 1 << pic.planes);
    AppendChunk(chunks, "CMAP", CmapChunkData(pic.palette, entries));
    chunks.insert(chunks.end(), extraBeforeBody.begin(), extraBeforeBody.end());
    AppendChunk(chunks, "BODY", BodyChunkData(pic, opt));
    return chunks;
}

Bytes EncodeIlbm(const Indexed &pic, const IlbmOptions &opt) {
    return Form("ILBM", IlbmChunks(pic, opt));
}

namespace {

// Op list of one column (rows of bytes old -> new).
void ColumnOps(const std::vector<std::uint8_t> &oldc, const std::vector<std::uint8_t> &newc,
               Bytes &out) {
    int rows = static_cast<int>(newc.size());
    Bytes ops;
    int count = 0;
    int y = 0;
    auto changed = [&](int r) {
        return oldc[static_cast<std::size_t>(r)] != newc[static_cast<std::size_t>(r)];
    };
    while (y < rows) {
        int s = y;
        while (y < rows && !changed(y)) ++y;
        if (y >= rows) break;  // the rest is unchanged: no op needed
        int gap = y - s;
        while (gap > 0) {
            int k = std::min(gap, 127);
            ops.push_back(static_cast<std::uint8_t>(k));
            ++count;
            gap -= k;
        }
        // A changed stretch; gaps of up to 2 unchanged rows are carried along.
        int e = y;
        while (e < rows) {
            if (changed(e)) {
                ++e;
                continue;
            }
            int g = e;
            while (g < rows && !changed(g) && g - e < 3) ++g;
            if (g < rows && changed(g) && g - e < 3)
                e = g;
            else
                break;
        }
        int r = y;
        while (r < e) {
            int run = 1;
            while (r + run < e && run < 255 &&
                   newc[static_cast<std::size_t>(r + run)] == newc[static_cast<std::size_t>(r)])
                ++run;
            if (run >= 4) {
                ops.push_back(0);
                ops.push_back(static_cast<std::uint8_t>(run));
                ops.push_back(newc[static_cast<std::size_t>(r)]);
                ++count;
                r += run;
                continue;
            }
            int start = r, n = 0;
            while (r < e && n < 127) {
                int rr = 1;
                while (r + rr < e && rr < 4 &&
                       newc[static_cast<std::size_t>(r + rr)] == newc[static_cast<std::size_t>(r)])
                    ++rr;
                if (rr >= 4) break;
                ++r;
                ++n;
            }
            ops.push_back(static_cast<std::uint8_t>(128 + n));
            ops.insert(ops.end(), newc.begin() + start, newc.begin() + start + n);
            ++count;
        }
        y = e;
    }
    if (count > 255) {
        // Too many ops for the count byte: rewrite the whole column as data.
        ops.clear();
        count = 0;
        for (int r = 0; r < rows; r += 127) {
            int n = std::min(127, rows - r);
            ops.push_back(static_cast<std::uint8_t>(128 + n));
            ops.insert(ops.end(), newc.begin() + r, newc.begin() + r + n);
            ++count;
        }
    }
    out.push_back(static_cast<std::uint8_t>(count));
    out.insert(out.end(), ops.begin(), ops.end());
}

}  // namespace

Bytes Method5Delta(const Indexed &from, const Indexed &to, int planes) {
    int cols = to.width / 8;
    int rows = to.height;
    Bytes data(64, 0);
    std::vector<Bytes> oldRows(static_cast<std::size_t>(rows)),
        newRows(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        PlaneRows(from, y, planes, oldRows[static_cast<std::size_t>(y)]);
        PlaneRows(to, y, planes, newRows[static_cast<std::size_t>(y)]);
    }
    std::vector<std::uint8_t> oc(static_cast<std::size_t>(rows)),
        nc(static_cast<std::size_t>(rows));
    for (int p = 0; p < planes && p < 8; ++p) {
        Bytes lists;
        bool any = false;
        for (int c = 0; c < cols; ++c) {
            for (int y = 0; y < rows; ++y) {
                oc[static_cast<std::size_t>(y)] =
                    oldRows[static_cast<std::size_t>(y)][static_cast<std::size_t>(p * cols + c)];
                nc[static_cast<std::size_t>(y)] =
                    newRows[static_cast<std::size_t>(y)][static_cast<std::size_t>(p * cols + c)];
                if (oc[static_cast<std::size_t>(y)] != nc[static_cast<std::size_t>(y)]) any = true;
            }
            ColumnOps(oc, nc, lists);
        }
        if (!any) continue;
        std::uint32_t ofs = static_cast<std::uint32_t>(data.size());
        for (int k = 0; k < 4; ++k)
            data[static_cast<std::size_t>(4 * p + k)] =
                static_cast<std::uint8_t>(ofs >> (24 - 8 * k));
        data.insert(data.end(), lists.begin(), lists.end());
    }
    return data;
}

}  // namespace tools
