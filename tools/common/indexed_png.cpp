// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/common/indexed_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/machine/atomic_file.h"

namespace tools {

namespace {

struct File {
    std::FILE *f;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

std::string readIndexedPng(const std::string &path, IndexedImage &out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return path + ": not a readable PNG file (" + img.message + ")";
    bool indexed = (img.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    std::size_t n = static_cast<std::size_t>(img.width) * img.height;
    // Read with alpha where the file has any, so that libpng need not
    // blend it into a background; the colours stay as they are.
    const bool alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const std::size_t channels = alpha ? 4 : 3;
    out.transparent = -1;
    if (indexed) {
        img.format = alpha ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
        std::vector<std::uint8_t> cmap(4 * 256);
        out.pixels.resize(n);
        if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, cmap.data())) {
            std::string m = img.message;
            png_image_free(&img);
            return path + ": " + m;
        }
        out.palette.resize(img.colormap_entries);
        for (std::size_t i = 0; i < out.palette.size(); ++i) {
            const std::uint8_t *e = &cmap[channels * i];
            out.palette[i] = {e[0], e[1], e[2]};
            if (alpha && e[3] == 0 && out.transparent < 0) out.transparent = static_cast<int>(i);
        }
        return {};
    }
    img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(channels * n);
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
        std::string m = img.message;
        png_image_free(&img);
        return path + ": " + m;
    }
    std::map<std::uint32_t, std::uint8_t> index;
    out.pixels.resize(n);
    out.palette.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t *p = &rgb[channels * i];
        std::uint32_t c = p[0] << 16 | p[1] << 8 | p[2];
        auto it = index.find(c);
        if (it == index.end()) {
            if (out.palette.size() == 256) return path + ": more than 256 colours";
            it = index.emplace(c, static_cast<std::uint8_t>(out.palette.size())).first;
            out.palette.push_back({p[0], p[1], p[2]});
        }
        out.pixels[i] = it->second;
    }
    return {};
}

std::string writeIndexedPng(const std::string &path, const IndexedImage &src) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(src.width);
    img.height = static_cast<png_uint_32>(src.height);
    img.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<std::uint8_t> cmap(3 * 256, 0);
    std::size_t entries = src.palette.empty() ? 1 : std::min<std::size_t>(src.palette.size(), 256);
    for (std::size_t i = 0; i < entries && i < src.palette.size(); ++i)
        for (int c = 0; c < 3; ++c) cmap[3 * i + c] = src.palette[i][c];
    // Every index in the picture must name an entry of the colour map.
    for (std::uint8_t p : src.pixels) entries = std::max<std::size_t>(entries, p + 1u);
    img.colormap_entries = static_cast<png_uint_32>(entries);
    vpc::AtomicFile out(path);
    if (int e = out.open(); e || !out.stream())
        return path + ": cannot write (" + std::strerror(e ? e : errno) + ")";
    if (!png_image_write_to_stdio(&img, out.stream(), 0, src.pixels.data(), 0, cmap.data()))
        return path + ": cannot write PNG (" + img.message + ")";
    if (int e = out.commit()) return path + ": cannot write (" + std::strerror(e) + ")";
    return {};
}

bool isPalettePng(const std::string &path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    bool indexed = (img.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    png_image_free(&img);
    return indexed;
}

}  // namespace tools
