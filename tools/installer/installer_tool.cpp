// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/installer/installer_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/png.h"
#include "platform/machine/atomic_file.h"
#include "platform/vga/psf_font.h"

namespace qvxtool {

namespace {

constexpr int kW = 320, kH = 200;
constexpr int kCubeR = 6, kCubeG = 6, kCubeB = 3;  // 108 picture colours at 0..107
constexpr int kFontW = 320, kFontH = 64, kCellW = 10, kCellH = 7;

bool writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    return vpc::writeFileAtomically(path, bytes) == 0;
}

int usage(const char *text) {
    std::fprintf(stderr, "usage: qvxtool %s\n", text);
    return 2;
}

std::uint8_t to6(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255) * 63 / 255);
}

// The palette: a colour cube for the picture, the text colours at 123..127,
// and the shaded half 128..255: each colour darkened to about two fifths.
std::vector<std::uint8_t> palette() {
    std::vector<std::uint8_t> pal(768, 0);
    int i = 0;
    for (int r = 0; r < kCubeR; ++r)
        for (int g = 0; g < kCubeG; ++g)
            for (int b = 0; b < kCubeB; ++b, ++i) {
                pal[i * 3] = to6(r * 255 / (kCubeR - 1));
                pal[i * 3 + 1] = to6(g * 255 / (kCubeG - 1));
                pal[i * 3 + 2] = to6(b * 255 / (kCubeB - 1));
            }
    const std::uint8_t text[5][3] = {
        {0, 63, 0}, {32, 32, 32}, {0, 0, 63}, {63, 10, 10}, {63, 63, 63}};
    for (int t = 0; t < 5; ++t)
        for (int c = 0; c < 3; ++c) pal[(123 + t) * 3 + c] = text[t][c];
    for (int e = 0; e < 128; ++e)
        for (int c = 0; c < 3; ++c)
            pal[(128 + e) * 3 + c] =
                static_cast<std::uint8_t>(pal[e * 3 + c] * 2 / 5 + (c == 2 ? 6 : 0));
    return pal;
}

int nearest(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    auto q = [](int v, int n) { return (v * (n - 1) + 127) / 255; };
    return (q(r, kCubeR) * kCubeG + q(g, kCubeG)) * kCubeB + q(b, kCubeB);
}

// The demo's own backdrop: a dusk sky, hills and a title band.
std::vector<std::uint32_t> backdrop() {
    std::vector<std::uint32_t> px(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double t = y / 199.0;
            int r = static_cast<int>(20 + 120 * t), g = static_cast<int>(30 + 40 * t),
                b = static_cast<int>(110 - 60 * t);
            const double hill = 150 + 14 * std::sin(x / 23.0) + 8 * std::sin(x / 9.0 + 1.3);
            if (y > hill) {
                r = 30;
                g = static_cast<int>(70 + (y - hill));
                b = 30;
            }
            if (y >= 18 && y < 42) {
                r = 90;
                g = 40;
                b = 20;
            }
            px[y * kW + x] = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        }
    return px;
}

int dcbEncode(const std::string &in, const std::string &out) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!vpc::readPng(in, w, h, px) || w != kW || h != kH) {
        std::fprintf(stderr, "qvxtool dcb: %s is not a readable 320x200 PNG\n", in.c_str());
        return 1;
    }
    std::vector<std::uint8_t> file(kW * kH);
    for (int i = 0; i < kW * kH; ++i) file[i] = static_cast<std::uint8_t>(nearest(px[i]));
    const std::vector<std::uint8_t> pal = palette();
    file.insert(file.end(), pal.begin(), pal.end());
    if (!writeFile(out, file)) {
        std::fprintf(stderr, "qvxtool dcb: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int dcbBackdrop(const std::string &out) {
    const std::vector<std::uint32_t> px = backdrop();
    vpc::FrameView view;
    view.width = kW;
    view.height = kH;
    view.pixels = px;
    if (!vpc::writePng(out, view)) {
        std::fprintf(stderr, "qvxtool dcb: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// One glyph packed into its 10x7 cell: empty columns dropped so the
// installer's width scan (first empty column) finds the glyph's true width.
// ink(r, c) tells whether row r, column c of the glyph is set.
template <class Ink>
void packGlyph(int width, int rows, const Ink &ink, std::vector<std::uint8_t> &img, int code) {
    rows = std::min(rows, kCellH);
    std::vector<int> cols;
    for (int c = 0; c < width; ++c) {
        bool any = false;
        for (int r = 0; r < rows; ++r) any = any || ink(r, c);
        if (any) cols.push_back(c);
    }
    const int x0 = (code % 32) * kCellW, y0 = (code / 32) * kCellH;
    for (std::size_t i = 0; i < cols.size() && i < 9; ++i)
        for (int r = 0; r < rows; ++r)
            if (ink(r, cols[i])) img[(y0 + r) * kFontW + x0 + static_cast<int>(i)] = 1;
}

bool psfFont(const std::string &in, std::vector<std::uint8_t> &img, std::string &error) {
    vpc::PsfFont font;
    if (!vpc::loadPsfFile(in, font, error)) return false;
    const int skip = font.height > kCellH + 1 ? (font.height - kCellH) / 2 : 0;
    for (int code = 33; code < 127; ++code) {
        int glyph = -1;
        for (int g = 0; g < font.glyphCount && glyph < 0; ++g) {
            if (g < static_cast<int>(font.unicode.size())) {
                for (char32_t u : font.unicode[g])
                    if (u == static_cast<char32_t>(code)) glyph = g;
            }
        }
        if (glyph < 0 && font.unicode.empty() && code < font.glyphCount) glyph = code;
        if (glyph < 0) continue;
        auto ink = [&](int r, int c) {
            const std::uint8_t *row =
                &font.glyphs[(glyph * font.height + r + skip) * font.bytesPerRow];
            return (row[c / 8] & (0x80 >> (c % 8))) != 0;
        };
        packGlyph(font.width, font.height, ink, img, code);
    }
    return true;
}

}  // namespace

bool parseTextFont(std::string_view text, const std::string &name, std::vector<std::uint8_t> &img,
                   std::string &error) {
    img.assign(kFontW * kFontH, 0);
    int code = -1, lineNo = 0;
    std::vector<std::string_view> rows;
    auto fail = [&](const std::string &what) {
        error = name + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    auto flush = [&] {
        if (code >= 0) {
            const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
            packGlyph(
                width, static_cast<int>(rows.size()),
                [&](int r, int c) { return rows[r][c] == '#'; }, img, code);
        }
        rows.clear();
    };
    while (!text.empty()) {
        ++lineNo;
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.starts_with("//")) continue;
        if (line.starts_with("char ")) {
            flush();
            if (line.size() != 6 || line[5] < 33 || line[5] > 126)
                return fail("expected 'char' and one printable character");
            code = static_cast<unsigned char>(line[5]);
            continue;
        }
        if (code < 0) return fail("a glyph row before the first 'char' line");
        if (line.find_first_not_of("#.") != std::string_view::npos || line.size() > 9)
            return fail("a glyph row is '#' and '.', at most nine of them");
        if (!rows.empty() && line.size() != rows[0].size())
            return fail("the rows of a glyph differ in width");
        if (rows.size() == static_cast<std::size_t>(kCellH))
            return fail("a glyph has at most seven rows");
        rows.push_back(line);
    }
    flush();
    return true;
}

namespace {

int fontEncode(const std::string &in, const std::string &out) {
    std::vector<std::uint8_t> img(kFontW * kFontH, 0);
    std::string error;
    bool ok = false;
    if (in.ends_with(".txt")) {
        std::ifstream file(in, std::ios::binary);
        std::ostringstream text;
        if (file) text << file.rdbuf();
        if (!file)
            error = in + ": cannot open";
        else
            ok = parseTextFont(text.str(), in, img, error);
    } else {
        ok = psfFont(in, img, error);
    }
    if (!ok) {
        std::fprintf(stderr, "qvxtool font: %s\n", error.c_str());
        return 1;
    }
    if (!writeFile(out, img)) {
        std::fprintf(stderr, "qvxtool font: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int DcbCommand(int argc, char **argv) {
    if (argc == 4 && !std::strcmp(argv[1], "encode")) return dcbEncode(argv[2], argv[3]);
    if (argc == 3 && !std::strcmp(argv[1], "backdrop")) return dcbBackdrop(argv[2]);
    return usage("dcb encode IN.png OUT.dcb | dcb backdrop OUT.png");
}

int FontCommand(int argc, char **argv) {
    if (argc == 4 && !std::strcmp(argv[1], "encode")) return fontEncode(argv[2], argv[3]);
    return usage("font encode FONT.psf[.gz]|FONT.txt OUT.RAW");
}

int InstDataCommand(int argc, char **argv) {
    if (argc == 3 && !std::strcmp(argv[1], "sample")) {
        // Two falling chimes, unsigned 8-bit at 15600 Hz.
        std::vector<std::uint8_t> s(15600);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / 15600.0;
            const double f = t < 0.5 ? 880.0 : 660.0;
            const double env = std::exp(-6.0 * std::fmod(t, 0.5));
            s[i] = static_cast<std::uint8_t>(128 + 90 * env * std::sin(2 * M_PI * f * t));
        }
        return writeFile(argv[2], s) ? 0 : 1;
    }
    if (argc == 3 && !std::strcmp(argv[1], "speedfile")) {
        // The speed-test file: 4 + 200 blocks of 16 KB of patterned bytes.
        std::vector<std::uint8_t> s(16384u * 204u + 4096u);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
        return writeFile(argv[2], s) ? 0 : 1;
    }
    return usage("instdata sample OUT.raw | instdata speedfile OUT");
}

}  // namespace qvxtool
