// SPDX-License-Identifier: GPL-3.0-or-later
// Building NXL files from their readable source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/indexed_png.h"
#include "tools/nxl/nxl_source.h"

namespace nxltool {

// A picture frame's settings as the source gives them.
struct PictureSpec {
    std::uint32_t at = 0;
    std::uint16_t stream = 0;
    int rx = 0, ry = 0, rw = -1, rh = -1;  // rectangle of the PNG; -1: to its edge
    int gx = -1, gy = -1;                  // place on screen; -1: the rectangle's
    std::uint8_t mode = 0;
    std::uint8_t show = 0x04;
    int colours = -1;  // palette entries; -1: the picture's own count
    std::uint16_t fxStart = 0, fxLength = 0;
    std::uint8_t flags = 0;
    std::uint32_t frame = 0;
    std::uint32_t pad = 0;
};

// One graphics frame. Empty error on success.
std::string encodePicture(const PictureSpec &picture, const tools::IndexedImage &img,
                          std::uint8_t depth, std::vector<std::uint8_t> &frame);

// The source with each `frames GLOB` statement replaced by one picture a
// matching file (in natural order, `fps` apart from `at`); empty error on
// success, else "NAME:LINE: what".
std::string expandFrames(const Source &src, const std::string &sourceName,
                         const std::string &baseDir, Source &out);

// The whole file; file names in the source are relative to baseDir.
std::string encodeSource(const Source &src, const std::string &sourceName,
                         const std::string &baseDir, std::vector<std::uint8_t> &out);

// Empty when the player can show and play what the source makes: a screen
// within the stream screen, pictures within the screen, and sound at the
// stream sound's rate; else "NAME:LINE: what is wrong" with the limit.
std::string checkPlayable(const Source &src, const std::string &sourceName,
                          const std::string &baseDir);

// qvxtool nxl encode SRC OUT: 0 on success, else prints the error and returns 1.
// File names in the source are relative to baseDir, by default the source's folder.
int encodeCommand(const std::string &srcPath, const std::string &outPath,
                  const std::string &baseDir = "");

}  // namespace nxltool
