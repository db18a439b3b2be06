// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 glyph sets from the console fonts.
#include "platform/vga/vga_font.h"

#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vga/psf_font.h"

namespace vpc {

const char32_t kCp437Unicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace {

// Other code points that draw the same symbol, for fonts that use them.
char32_t alternative(char32_t c) {
    switch (c) {
        case 0x25BA:
            return 0x25B6;  // right-pointing pointer / triangle
        case 0x25C4:
            return 0x25C0;
        case 0x00DF:
            return 0x03B2;  // sharp s drawn as beta in the PC font
        case 0x00B5:
            return 0x03BC;
        case 0x2126:
            return 0x03A9;
        case 0x2205:
            return 0x03C6;
        default:
            return 0;
    }
}

// Which glyph draws each character, for one font: the first non-empty glyph
// mapped to it (an empty glyph mapped to a visible character is a gap).
using GlyphIndex = std::unordered_map<char32_t, const std::uint8_t *>;
GlyphIndex indexGlyphs(const PsfFont &font) {
    GlyphIndex index;
    if (font.width != 8 || font.bytesPerRow != 1) return index;
    for (int g = 0; g < font.glyphCount; ++g) {
        const std::uint8_t *rows = &font.glyphs[static_cast<std::size_t>(g) * font.height];
        bool ink = false;
        for (int r = 0; r < font.height && !ink; ++r) ink = rows[r] != 0;
        if (!ink) continue;
        for (char32_t u : font.unicode[g]) index.emplace(u, rows);
    }
    return index;
}

const std::uint8_t *findGlyph(const GlyphIndex &index, char32_t c) {
    auto it = index.find(c);
    return it == index.end() ? nullptr : it->second;
}

// Copies a glyph of `from` rows into `to` rows, centred, cut or padded with blank rows.
void copyRows(const std::uint8_t *src, int from, std::uint8_t *dst, int to) {
    const int skip = from > to ? (from - to) / 2 : 0;
    const int pad = to > from ? (to - from) / 2 : 0;
    for (int r = 0; r < to; ++r) {
        const int s = r - pad + skip;
        dst[r] = (s >= 0 && s < from) ? src[s] : 0;
    }
}

// The console fonts draw U+25BA/U+25B6 as an arrow; the PC's 0x10 and 0x11
// are solid triangles, drawn here (rows of the right-pointing one; the
// left-pointing one is its mirror image).
void drawTriangles(std::uint8_t *glyphs, int height) {
    static const std::uint8_t kRows8[8] = {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00};
    static const std::uint8_t kRows14[14] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE,
                                             0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00, 0x00};
    static const std::uint8_t kRows16[16] = {0x00, 0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE,
                                             0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00, 0x00, 0x00};
    const std::uint8_t *rows = height <= 8 ? kRows8 : height <= 14 ? kRows14 : kRows16;
    const int from = height <= 8 ? 8 : height <= 14 ? 14 : 16;
    copyRows(rows, from, glyphs + 0x10 * height, height);
    for (int r = 0; r < height; ++r) {
        std::uint8_t b = glyphs[0x10 * height + r], m = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) m |= static_cast<std::uint8_t>(0x80 >> i);
        glyphs[0x11 * height + r] = m;
    }
}

std::vector<PsfFont> loadFonts(int height) {
    static const char *const kNames[] = {"Uni2", "Lat15", "Uni1",      "Lat2",
                                         "Lat7", "Lat38", "FullGreek", "FullCyrSlav"};
    std::vector<PsfFont> fonts;
    for (const char *name : kNames) {
        PsfFont f;
        std::string error;
        const std::string path =
            std::string(kConsoleFontDir) + "/" + name + "-VGA" + std::to_string(height) + ".psf.gz";
        if (loadPsfFile(path, f, error)) fonts.push_back(std::move(f));
    }
    return fonts;
}

}  // namespace

int buildCp437Glyphs(std::span<const PsfFont> fonts, int height, std::span<std::uint8_t> out,
                     std::array<bool, 256> *foundSet) {
    int found = 0;
    std::vector<GlyphIndex> indexes;
    for (const PsfFont &f : fonts) indexes.push_back(indexGlyphs(f));
    for (int ch = 0; ch < 256; ++ch) {
        std::uint8_t *dst = out.data() + static_cast<std::size_t>(ch) * height;
        const std::uint8_t *src = nullptr;
        int srcHeight = 0;
        const char32_t u = kCp437Unicode[ch];
        if (u != 0 && u != 0x20) {
            for (std::size_t k = 0; k < fonts.size() && !src; ++k) {
                src = findGlyph(indexes[k], u);
                if (!src && alternative(u)) src = findGlyph(indexes[k], alternative(u));
                srcHeight = fonts[k].height;
            }
        }
        const bool blank = u == 0 || u == 0x20;  // blank by design
        if (src)
            copyRows(src, srcHeight, dst, height);
        else
            std::fill(dst, dst + height, 0);
        if (src || blank) ++found;
        if (foundSet) (*foundSet)[ch] = src || blank;
    }
    return found;
}

const std::uint8_t *textFont(int height) {
    static std::mutex lock;
    static std::map<int, std::vector<std::uint8_t>> cache;
    if (height < 1 || height > 32) return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(height);
    if (it != cache.end()) return it->second.data();
    // The console fonts come in 8, 14 and 16 rows; other heights are made
    // from the nearest of those.
    const int source = height <= 8 ? 8 : height <= 14 ? 14 : 16;
    std::vector<PsfFont> fonts = loadFonts(source);
    if (fonts.empty())
        std::fprintf(stderr,
                     "qvx: no console fonts in %s (package console-setup-linux); text is blank\n",
                     kConsoleFontDir);
    std::vector<std::uint8_t> glyphs(static_cast<std::size_t>(256) * height);
    std::array<bool, 256> found{};
    buildCp437Glyphs(fonts, height, glyphs, &found);
    if (source != 16) {
        // A few symbols exist only at 16 rows: squeeze those, OR-ing the rows
        // that fall together so thin strokes survive.
        std::vector<std::uint8_t> tall(256 * 16);
        std::array<bool, 256> tallFound{};
        buildCp437Glyphs(loadFonts(16), 16, tall, &tallFound);
        for (int ch = 0; ch < 256; ++ch) {
            if (found[ch] || !tallFound[ch]) continue;
            for (int r = 0; r < height; ++r) {
                std::uint8_t bits = 0;
                for (int t = r * 16 / height; t < (r + 1) * 16 / height; ++t)
                    bits |= tall[ch * 16 + t];
                glyphs[static_cast<std::size_t>(ch) * height + r] = bits;
            }
        }
    }
    drawTriangles(glyphs.data(), height);
    return cache.emplace(height, std::move(glyphs)).first->second.data();
}

}  // namespace vpc
