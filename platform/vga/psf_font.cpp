// SPDX-License-Identifier: GPL-3.0-or-later
// PSF1: magic 36 04, mode (bit 0: 512 glyphs, bit 1 or 2: Unicode table),
// glyph height; glyphs of one byte per row; then per glyph 16-bit
// little-endian code points up to FFFF (FFFE starts a combining sequence).
// PSF2: magic 72 B5 4A 86, then 32-bit little-endian version, header size,
// flags (bit 0: Unicode table), glyph count, bytes per glyph, height, width;
// the Unicode table is UTF-8, FF ends a glyph's entry, FE starts a sequence.
#include "platform/vga/psf_font.h"

#include <zlib.h>

#include <cstdio>

namespace vpc {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t{d[at + 3]} << 24);
}

// One UTF-8 code point from `d` at `pos` (advanced); 0xFFFD for a bad byte.
char32_t utf8At(std::span<const std::uint8_t> d, std::size_t &pos) {
    const std::uint8_t b = d[pos++];
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b >= 0x80 && extra == 0) return 0xFFFD;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (pos >= d.size() || (d[pos] & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (d[pos++] & 0x3F);
    }
    return c;
}

bool parsePsf1(std::span<const std::uint8_t> d, PsfFont &out, std::string &error) {
    if (d.size() < 4) return error = "PSF1 header is cut short", false;
    const std::uint8_t mode = d[2];
    out.width = 8;
    out.bytesPerRow = 1;
    out.height = d[3];
    out.glyphCount = (mode & 0x01) ? 512 : 256;
    if (out.height == 0) return error = "PSF1 glyph height is 0", false;
    const std::size_t glyphBytes = static_cast<std::size_t>(out.glyphCount) * out.height;
    if (d.size() - 4 < glyphBytes) return error = "PSF1 glyphs are cut short", false;
    out.glyphs.assign(d.begin() + 4, d.begin() + 4 + glyphBytes);
    out.unicode.assign(out.glyphCount, {});
    if (!(mode & 0x06)) return true;
    std::size_t pos = 4 + glyphBytes;
    bool inSequence = false;
    for (int g = 0; g < out.glyphCount && pos + 1 < d.size();) {
        const std::uint16_t u = static_cast<std::uint16_t>(d[pos] | (d[pos + 1] << 8));
        pos += 2;
        if (u == 0xFFFF) {
            ++g;
            inSequence = false;
        } else if (u == 0xFFFE) {
            inSequence = true;  // sequences draw several characters: not one code point
        } else if (!inSequence) {
            out.unicode[g].push_back(u);
        }
    }
    return true;
}

bool parsePsf2(std::span<const std::uint8_t> d, PsfFont &out, std::string &error) {
    if (d.size() < 32) return error = "PSF2 header is cut short", false;
    const std::uint32_t headerSize = le32(d, 8), flags = le32(d, 12), count = le32(d, 16),
                        glyphSize = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
    if (count == 0 || count > 65536 || height == 0 || height > 64 || width == 0 || width > 64)
        return error = "PSF2 header has unusable sizes", false;
    const std::uint32_t rowBytes = (width + 7) / 8;
    if (glyphSize != rowBytes * height)
        return error = "PSF2 glyph size does not match its width and height", false;
    if (headerSize < 32 || headerSize > d.size() ||
        d.size() - headerSize < std::size_t{count} * glyphSize)
        return error = "PSF2 glyphs are cut short", false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bytesPerRow = static_cast<int>(rowBytes);
    out.glyphCount = static_cast<int>(count);
    out.glyphs.assign(d.begin() + headerSize,
                      d.begin() + headerSize + std::size_t{count} * glyphSize);
    out.unicode.assign(count, {});
    if (!(flags & 0x01)) return true;
    std::size_t pos = headerSize + std::size_t{count} * glyphSize;
    bool inSequence = false;
    for (std::uint32_t g = 0; g < count && pos < d.size();) {
        if (d[pos] == 0xFF) {
            ++pos;
            ++g;
            inSequence = false;
        } else if (d[pos] == 0xFE) {
            ++pos;
            inSequence = true;
        } else {
            const char32_t c = utf8At(d, pos);
            if (!inSequence) out.unicode[g].push_back(c);
        }
    }
    return true;
}

}  // namespace

bool parsePsf(std::span<const std::uint8_t> data, PsfFont &out, std::string &error) {
    out = PsfFont{};
    if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04) return parsePsf1(data, out, error);
    if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
        data[3] == 0x86)
        return parsePsf2(data, out, error);
    error = "not a PSF font";
    return false;
}

bool loadPsfFile(const std::string &path, PsfFont &out, std::string &error) {
    // gzread reads plain files too.
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return error = path + ": cannot open", false;
    std::vector<std::uint8_t> data;
    std::uint8_t buf[16384];
    constexpr std::size_t kMaxFontBytes = 4 << 20;
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) {
        data.insert(data.end(), buf, buf + n);
        if (data.size() > kMaxFontBytes) break;
    }
    const bool readError = n < 0;
    gzclose(f);
    if (readError) return error = path + ": cannot be decompressed", false;
    if (data.size() > kMaxFontBytes) return error = path + ": too large for a console font", false;
    if (!parsePsf(data, out, error)) return error = path + ": " + error, false;
    return true;
}

}  // namespace vpc
