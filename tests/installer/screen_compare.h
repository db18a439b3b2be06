// SPDX-License-Identifier: GPL-3.0-or-later
// Installer screens against reference pictures in tests/installer/screens/,
// pixel for pixel with no tolerance. A screen that differs is written as
// NAME-ACTUAL.png into a temporary folder whose path the failure names.
// With QVX_UPDATE_SCREENS=DIR set, the screens are written into DIR as the
// new references instead (tests/installer/make_screens.sh does this).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/machine/host.h"
#include "tools/common/indexed_png.h"

namespace installer_test {

inline const std::filesystem::path kScreensDir =
    std::filesystem::path(QVX_SOURCE_DIR) / "tests" / "installer" / "screens";

// The frame as a palette picture, colours in order of first appearance.
inline bool frameToIndexed(const vpc::FrameView &f, tools::IndexedImage &out) {
    out.width = f.width;
    out.height = f.height;
    out.pixels.resize(static_cast<std::size_t>(f.width) * f.height);
    out.palette.clear();
    std::map<std::uint32_t, std::uint8_t> index;
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const std::uint32_t c = f.pixels[i] & 0xFFFFFF;
        auto it = index.find(c);
        if (it == index.end()) {
            if (out.palette.size() == 256) return false;
            it = index.emplace(c, static_cast<std::uint8_t>(out.palette.size())).first;
            out.palette.push_back({static_cast<std::uint8_t>(c >> 16),
                                   static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c)});
        }
        out.pixels[i] = it->second;
    }
    return true;
}

inline std::uint32_t rgbAt(const tools::IndexedImage &img, std::size_t i) {
    const std::uint8_t p = img.pixels[i];
    if (p >= img.palette.size()) return 0xFFFFFFFFu;  // matches no frame colour
    const auto &c = img.palette[p];
    return static_cast<std::uint32_t>(c[0]) << 16 | c[1] << 8 | c[2];
}

inline void expectScreenMatches(const std::string &name, const vpc::FrameView &frame) {
    namespace fs = std::filesystem;
    tools::IndexedImage actual;
    if (!frameToIndexed(frame, actual)) {
        ADD_FAILURE() << "screen " << name << " has more than 256 colours";
        return;
    }
    if (const char *dir = std::getenv("QVX_UPDATE_SCREENS")) {
        const std::string err = tools::writeIndexedPng((fs::path(dir) / (name + ".png")), actual);
        EXPECT_EQ(err, "");
        return;
    }
    const std::string regenerate =
        "If the change is intended, regenerate the references with\n"
        "  tests/installer/make_screens.sh BUILD_DIR\n"
        "and look at every picture it changed before committing them.";
    const fs::path refPath = kScreensDir / (name + ".png");
    tools::IndexedImage ref;
    std::string err = tools::readIndexedPng(refPath, ref);
    std::string differs;
    if (!err.empty()) {
        differs = "no reference: " + err;
    } else if (ref.width != actual.width || ref.height != actual.height) {
        differs = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                  ", reference " + std::to_string(ref.width) + "x" + std::to_string(ref.height);
    } else {
        std::size_t count = 0, first = 0;
        for (std::size_t i = 0; i < actual.pixels.size(); ++i)
            if (rgbAt(actual, i) != rgbAt(ref, i) && count++ == 0) first = i;
        if (count)
            differs = std::to_string(count) + " pixels differ, the first at (" +
                      std::to_string(first % actual.width) + ", " +
                      std::to_string(first / actual.width) + ")";
    }
    if (differs.empty()) return;
    const fs::path outDir = fs::temp_directory_path() / "qvx-installer-screens";
    fs::create_directories(outDir);
    const fs::path out = outDir / (name + "-ACTUAL.png");
    err = tools::writeIndexedPng(out, actual);
    ADD_FAILURE() << "screen " << name << " does not match " << refPath.string() << ": " << differs
                  << "\nThe screen as drawn: "
                  << (err.empty() ? out.string() : "could not be written (" + err + ")") << "\n"
                  << regenerate;
}

}  // namespace installer_test
