// SPDX-License-Identifier: GPL-3.0-or-later
// What a read from a CD-ROM drive costs in virtual time, at the machine
// profile's [cdrom] speed: the bytes at that rate, and a seek whenever a read
// does not start where the drive's previous read ended (another file, or a
// jump within the same one). A seek costs as long as reading kCdSeekBytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/time.h"

namespace vpc {

inline constexpr std::size_t kCdSeekBytes = 16384;

// Where the drive's head is: the open file read last and the byte after
// what it read.
struct CdHead {
    std::uint64_t file = 0;  // 0: nothing read yet
    std::int64_t next = -1;
};

// The time `bytes` read at `offset` of open file `file` take at `kbPerSecond`
// (1 KB = 1024 bytes); moves the head past them.
Nanos cdReadCost(CdHead &head, std::uint64_t file, std::int64_t offset, std::size_t bytes,
                 unsigned kbPerSecond);

}  // namespace vpc
