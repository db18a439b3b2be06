// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool build's list of the files it wrote, over arbitrary bytes: only
// names below the output folder come out of it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/build/movie_build.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto files =
        tools::ParseBuiltList(std::string(reinterpret_cast<const char *>(data), size));
    for (const auto &entry : files) {
        const std::filesystem::path name = entry.first;
        if (name.empty() || name.is_absolute()) std::abort();
        for (const auto &part : name)
            if (part == "..") std::abort();
    }
    return 0;
}
