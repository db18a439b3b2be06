// SPDX-License-Identifier: GPL-3.0-or-later
// midi dump's note list of any bytes, and the movie manifest on any text: a
// note list that is written must make the very same file again.
#include "tools/midi/smf_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/build/movie_build.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::uint8_t> smf(data, data + size);
    std::string text, err;
    if (qvxtool::smfToText(smf, text, err)) {
        std::vector<std::uint8_t> again;
        if (!qvxtool::makeSmf(text, again, err) || again != smf) std::abort();
    }
    std::string manifest = tools::CheckManifest(std::string(data, data + size));
    return static_cast<int>(manifest.size() + err.size()) & 0;
}
