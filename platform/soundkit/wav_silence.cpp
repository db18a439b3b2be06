// SPDX-License-Identifier: GPL-3.0-or-later
// Silence in the capture, in blocks, for both ways the file is written.
#include <algorithm>
#include <vector>

#include "platform/soundkit/wav_writer.h"

namespace vpc {

void WavWriter::writeSilence(std::int64_t frames) {
    if (!file_) return;
    std::vector<std::int16_t> zeros(4096 * static_cast<std::size_t>(channels_), 0);
    while (frames > 0) {
        std::int64_t n = std::min<std::int64_t>(frames, 4096);
        write(std::span<const std::int16_t>(zeros.data(), static_cast<std::size_t>(n * channels_)));
        frames -= n;
    }
}

}  // namespace vpc
