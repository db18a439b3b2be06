// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/iff/png_read.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/machine/atomic_file.h"

namespace tools {

namespace {
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// libpng's messages go into the tool's own line instead of standard error.
[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    if (auto *text = static_cast<std::string *>(png_get_error_ptr(png))) *text = message;
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}
}  // namespace

bool ReadPngRgb(const std::string &path, RgbImage &out, std::string &err) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        err = "cannot open " + path;
        return false;
    }
    std::string pngMessage;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngMessage, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        err = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        err = path + ": not a readable PNG" + (pngMessage.empty() ? "" : " (" + pngMessage + ")");
        return false;
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    // Deflate packs at most 1032 bytes into one: a header that claims a
    // picture larger than the file could hold is refused before it is made.
    std::error_code ec;
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, ec);
    const std::uintmax_t stored = (static_cast<std::uintmax_t>(png_get_rowbytes(png, info)) + 1) *
                                  png_get_image_height(png, info);
    if (!ec && stored / 1032 > fileBytes) {
        err = path + ": a " + std::to_string(png_get_image_width(png, info)) + "x" +
              std::to_string(png_get_image_height(png, info)) +
              " picture cannot be held in a file of " + std::to_string(fileBytes) + " bytes";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(out.width) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        err = path + ": unsupported PNG layout";
        return false;
    }
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    rows.resize(static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        rows[static_cast<std::size_t>(y)] = &out.rgb[static_cast<std::size_t>(y) * out.width * 3];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool WritePngRgb(const std::string &path, const RgbImage &img, std::string &err) {
    vpc::AtomicFile f(path);
    if (int e = f.open(); e || !f.stream()) {
        err = "cannot create " + path + " (" + std::strerror(e ? e : errno) + ")";
        return false;
    }
    std::string pngMessage;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngMessage, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        err = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        err = "cannot write " + path + (pngMessage.empty() ? "" : " (" + pngMessage + ")");
        return false;
    }
    png_init_io(png, f.stream());
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width),
                 static_cast<png_uint_32>(img.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, img.rgb.data() + static_cast<std::size_t>(y) * img.width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (int e = f.commit()) {
        err = "cannot write " + path + " (" + std::strerror(e) + ")";
        return false;
    }
    return true;
}

}  // namespace tools
