// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/nxl/nxl_dump.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine/atomic_file.h"
#include "player/stream/nxl_format.h"
#include "tools/common/indexed_png.h"
#include "tools/nxl/nxl_encode.h"
#include "tools/nxl/nxl_source.h"

namespace nxltool {

namespace {

using Frame = std::vector<std::uint8_t>;
using nxl::get16;
using nxl::get32;

std::string hex(const std::uint8_t *p, std::size_t n) {
    static const char *d = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 32 == 0) s += "\n+ ";
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::string rawLine(const std::uint8_t *p, std::size_t n) {
    return "raw" + hex(p, n) + "\n";
}

std::string num(std::uint64_t v) {
    return std::to_string(v);
}
std::string hexnum(std::uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
    return b;
}

// Encodes a statement given as text in the context of the screen header and
// compares it with the bytes it stands for.
bool reencodes(const std::string &screenLine, const std::string &line, const std::string &dir,
               const std::uint8_t *frame, std::size_t n) {
    Source src;
    if (!parseSource(screenLine + line, "dump", src).empty()) return false;
    Frame out;
    if (!encodeSource(src, "dump", dir, out).empty()) return false;
    return out.size() == 64 + n && std::equal(frame, frame + n, out.begin() + 64);
}

std::string screenStatement(const std::uint8_t *h) {
    nxl::Bytes b(h, 64);
    std::string s = "screen width " + num(get16(b, nxl::kSWidth)) + " height " +
                    num(get16(b, nxl::kSHeight)) + " depth " + num(get16(b, nxl::kSDepth)) +
                    " audio " + num(get32(b, nxl::kAudioRate));
    std::string v(reinterpret_cast<const char *>(h + nxl::kVersion), 4);
    bool printable =
        std::all_of(v.begin(), v.end(), [](char c) { return c > ' ' && c < 127 && c != '#'; });
    if (v != "NXL2") s += " version " + (printable ? v : std::string("????"));
    if (h[nxl::kFlags] != nxl::kFlagPC) s += " flags " + hexnum(h[nxl::kFlags]);
    if (h[nxl::kType]) s += " type " + num(h[nxl::kType]);
    if (get16(b, nxl::kStream)) s += " stream " + num(get16(b, nxl::kStream));
    if (get32(b, nxl::kSize) != 64) s += " size " + num(get32(b, nxl::kSize));
    if (get32(b, nxl::kFrame)) s += " frame " + num(get32(b, nxl::kFrame));
    if (get32(b, nxl::kTimeCode)) s += " time " + num(get32(b, nxl::kTimeCode));
    if (get32(b, nxl::kSViewMode)) s += " viewmode " + num(get32(b, nxl::kSViewMode));
    if (get32(b, nxl::kGfxBuffSize)) s += " gfxbuf " + num(get32(b, nxl::kGfxBuffSize));
    if (get16(b, nxl::kAudioBuffers)) s += " buffers " + num(get16(b, nxl::kAudioBuffers));
    if (std::any_of(h + 40, h + 64, [](std::uint8_t c) { return c != 0; })) s += hex(h + 40, 24);
    return s + "\n";
}

std::string entryLine(int code, const std::uint8_t *e) {
    std::string s = std::string("on ") + kCodeNames[code] + " ";
    std::uint8_t action = e[0] & 0x0F, binding = e[0] >> 4;
    const char *word = actionName(action);
    if (action == 0 && e[1] == 0)
        s += "none";
    else if (word && action)
        s += std::string(word) + " " + num(e[1]);
    else
        s += "action " + num(action) + " " + num(e[1]);
    std::uint8_t test = e[2];
    if (test >= 1 && test <= 6) {
        const char *op = (test - 1) % 3 == 0 ? "=" : (test - 1) % 3 == 1 ? ">" : "<";
        s += " if score " + num(e[3]) + " " + op + (test > 3 ? " score " : " ") + num(e[4]);
    } else if (test || e[3] || e[4]) {
        s += " test " + num(test) + " " + num(e[3]) + " " + num(e[4]);
    }
    s += binding == 0   ? " once"
         : binding == 1 ? " stays"
         : binding == 2 ? " frame"
                        : " binding " + num(binding);
    return s + "\n";
}

std::string pictureStatement(const std::uint8_t *f, std::size_t n, std::uint8_t depth,
                             const std::string &png, const std::string &pngName) {
    nxl::Bytes b(f, n);
    std::uint16_t w = get16(b, nxl::kGWidth), lines = get16(b, nxl::kGLines),
                  colours = get16(b, nxl::kGColours);
    std::uint8_t mode = f[nxl::kGMode];
    bool planar = depth <= 4;
    std::uint32_t line = nxl::lineBytes(w, depth);
    std::size_t need = 64 + 3u * colours + static_cast<std::size_t>(line) * lines;
    if (colours > 256 || need > n || w == 0 || lines == 0 || depth == 0) return {};
    tools::IndexedImage img;
    img.width = w;
    img.height = lines;
    img.pixels.assign(static_cast<std::size_t>(w) * lines, 0);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t g = static_cast<std::uint8_t>(i);
        img.palette.push_back({g, g, g});
    }
    for (int i = 0; i < colours; ++i)
        for (int c = 0; c < 3; ++c) img.palette[i][c] = tools::dac6to8(f[64 + 3 * i + c]);
    const std::uint8_t *px = f + 64 + 3 * colours;
    for (int y = 0; y < lines; ++y, px += line) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = 0;
            if (planar) {
                for (int p = 0; p < depth; ++p)
                    v |= ((px[p * (w / 8) + x / 8] >> (7 - x % 8)) & 1) << p;
            } else if (mode & nxl::kModeStretch) {
                v = px[(x % 2) * (w / 2) + x / 2];
            } else {
                v = px[(x % 4) * (w / 4) + x / 4];
            }
            img.pixels[static_cast<std::size_t>(y) * w + x] = v;
        }
    }
    if (!tools::writeIndexedPng(png, img).empty()) return {};
    std::string s = "picture " + pngName + " at " + num(get32(b, nxl::kTimeCode)) + " frame " +
                    num(get32(b, nxl::kFrame));
    if (get16(b, nxl::kStream)) s += " stream " + num(get16(b, nxl::kStream));
    s += " pos " + num(get16(b, nxl::kGX)) + " " + num(get16(b, nxl::kGY));
    if (mode) s += " mode " + hexnum(mode);
    s += " show " + hexnum(f[nxl::kGShow]);
    s += colours ? " palette " + num(colours) : std::string(" palette none");
    if (get16(b, nxl::kFXStart) || get16(b, nxl::kFXLength))
        s += " fx " + num(get16(b, nxl::kFXStart)) + " " + num(get16(b, nxl::kFXLength));
    if (f[nxl::kFlags]) s += " flags " + hexnum(f[nxl::kFlags]);
    if (n > need) s += " pad " + num(n - need);
    return s + "\n";
}

std::string sliceStatement(const std::uint8_t *f, std::size_t n) {
    nxl::Bytes b(f, n);
    bool audio = f[nxl::kType] == nxl::kAudio;
    std::string s = audio ? "audio" : "effect-slice";
    s += " at " + num(get32(b, nxl::kTimeCode)) + " frame " + num(get32(b, nxl::kFrame)) +
         " aflags " + hexnum(get16(b, nxl::kAudioFlags)) + " bytes " +
         num(get16(b, nxl::kAudioBytes));
    if (get16(b, nxl::kFXTotal)) s += " total " + num(get16(b, nxl::kFXTotal));
    if (f[nxl::kFlags]) s += " flags " + hexnum(f[nxl::kFlags]);
    if (get16(b, nxl::kStream)) s += " stream " + num(get16(b, nxl::kStream));
    return s + hex(f + 64, n - 64) + "\n";
}

std::string inputStatement(const std::uint8_t *f) {
    nxl::Bytes b(f, 64);
    std::string s =
        "input slot " + num(get16(b, nxl::kStream)) + " frame " + num(get32(b, nxl::kFrame));
    if (f[nxl::kFlags]) s += " flags " + hexnum(f[nxl::kFlags]);
    s += "\n";
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t *e = f + nxl::kInputEvents + 5 * i;
        if (std::any_of(e, e + 5, [](std::uint8_t c) { return c != 0; })) s += entryLine(i, e);
    }
    return s;
}

std::string barStatement(const std::uint8_t *f) {
    nxl::Bytes b(f, 64);
    const char *keys[8] = {"slot", "score", "x", "y", "thick", "unit", "colour", "vertical"};
    std::string s = "bar";
    for (int i = 0; i < 8; ++i)
        s += std::string(" ") + keys[i] + " " + num(get16(b, nxl::kBarSlot + 2u * i));
    s += " frame " + num(get32(b, nxl::kFrame));
    if (f[nxl::kFlags]) s += " flags " + hexnum(f[nxl::kFlags]);
    return s + "\n";
}

}  // namespace

std::string dumpNxl(const std::vector<std::uint8_t> &file, const std::string &prefix,
                    std::string &text) {
    text = "# NXL stream\n";
    std::size_t pos = 0;
    if (file.size() < 64) {
        if (!file.empty()) text += rawLine(file.data(), file.size());
        return {};
    }
    std::string screen = screenStatement(file.data());
    std::uint8_t depth = file[nxl::kSDepth + 1];
    std::string dir =
        prefix.empty() ? std::string() : std::filesystem::path(prefix).parent_path().string();
    {
        Source s;
        Frame out;
        if (parseSource(screen, "dump", s).empty() && encodeSource(s, "dump", dir, out).empty() &&
            std::equal(out.begin(), out.end(), file.begin()))
            text += screen;
        else
            text += rawLine(file.data(), 64), screen = "screen depth " + num(depth) + "\n";
    }
    pos = 64;
    int pictures = 0;
    while (pos < file.size()) {
        std::size_t left = file.size() - pos;
        const std::uint8_t *f = file.data() + pos;
        if (left < 64) {
            text += rawLine(f, left);
            break;
        }
        std::uint8_t type = f[nxl::kType];
        std::uint32_t size = get32(nxl::Bytes(f, 64), nxl::kSize);
        std::size_t n = type == nxl::kInput || type == nxl::kBar || type == nxl::kEnd
                            ? 64
                            : std::min<std::size_t>(std::max<std::uint32_t>(size, 64), left);
        std::string line;
        if (type == nxl::kGraphics && !prefix.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "-%04d.png", ++pictures);
            std::string png = prefix + name;
            line =
                pictureStatement(f, n, depth, png, std::filesystem::path(png).filename().string());
        } else if (type == nxl::kAudio || type == nxl::kEffect) {
            line = sliceStatement(f, n);
        } else if (type == nxl::kInput) {
            line = inputStatement(f);
        } else if (type == nxl::kBar) {
            line = barStatement(f);
        } else if (type == nxl::kEnd) {
            line = "end frame " + num(get32(nxl::Bytes(f, 64), nxl::kFrame)) + "\n";
        }
        if (line.empty() || !reencodes(screen, line, dir, f, n)) line = rawLine(f, n);
        text += line;
        pos += n;
    }
    return {};
}

int dumpCommand(const std::string &inPath, const std::string &outPath) {
    std::ifstream in(inPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvxtool nxl: %s: cannot read (%s)\n", inPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    Frame bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string prefix;
    if (!outPath.empty()) {
        std::filesystem::path p(outPath);
        prefix = (p.parent_path() / p.stem()).string();
    }
    if (bytes.size() < nxl::kHeaderBytes ||
        (std::memcmp(&bytes[nxl::kVersion], nxl::kVersion1, 4) &&
         std::memcmp(&bytes[nxl::kVersion], nxl::kVersion2, 4))) {
        std::fprintf(stderr, "qvxtool nxl: %s: not an NXL stream (no NXL1 or NXL2 screen header)\n",
                     inPath.c_str());
        return 1;
    }
    if (!outPath.empty()) {
        std::filesystem::path folder = std::filesystem::path(outPath).parent_path();
        if (!folder.empty() && !std::filesystem::is_directory(folder)) {
            std::fprintf(stderr, "qvxtool nxl: %s: the folder %s does not exist\n", outPath.c_str(),
                         folder.string().c_str());
            return 1;
        }
    }
    std::string text;
    std::string e = dumpNxl(bytes, prefix, text);
    if (!e.empty()) {
        std::fprintf(stderr, "qvxtool nxl: %s\n", e.c_str());
        return 1;
    }
    if (outPath.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (int e = vpc::writeFileAtomically(outPath, text)) {
        std::fprintf(stderr, "qvxtool nxl: %s: cannot write (%s)\n", outPath.c_str(),
                     std::strerror(e));
        return 1;
    }
    return 0;
}

}  // namespace nxltool
