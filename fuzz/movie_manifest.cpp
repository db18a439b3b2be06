// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool build's movie.ini over arbitrary bytes.
#include <cstdint>
#include <string>

#include "tools/build/movie_build.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string message =
        tools::CheckManifest(std::string(reinterpret_cast<const char *>(data), size));
    volatile std::size_t sink = message.size();
    (void)sink;
    return 0;
}
