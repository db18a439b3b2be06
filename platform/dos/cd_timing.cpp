// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos/cd_timing.h"

namespace vpc {

Nanos cdReadCost(CdHead &head, std::uint64_t file, std::int64_t offset, std::size_t bytes,
                 unsigned kbPerSecond) {
    std::uint64_t moved = bytes;
    if (head.file != file || head.next != offset) moved += kCdSeekBytes;
    head.file = file;
    head.next = offset + static_cast<std::int64_t>(bytes);
    if (kbPerSecond == 0) return 0;
    const unsigned long long bytesPerSecond = kbPerSecond * 1024ull;
    return static_cast<Nanos>(
        (moved * static_cast<unsigned long long>(kNanosPerSecond) + bytesPerSecond - 1) /
        bytesPerSecond);
}

}  // namespace vpc
