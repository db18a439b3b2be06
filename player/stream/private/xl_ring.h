// SPDX-License-Identifier: GPL-3.0-or-later
// The 64 KB disk ring: 16-bit positions, so a frame may run past the last byte
// of the ring and go on at its first.
#pragma once

#include <cstdint>
#include <cstring>

#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_state.h"

// Copies n bytes starting at ring offset at, wrapping at the end of the ring.
inline void XLPeek(std::uint16_t at, std::uint8_t *dst, std::uint32_t n) {
    std::uint32_t first = kXLRingSize - at;
    if (n <= first) {
        std::memcpy(dst, TheStream().XLDiskBuf + at, n);
    } else {
        std::memcpy(dst, TheStream().XLDiskBuf + at, first);
        std::memcpy(dst + first, TheStream().XLDiskBuf, n - first);
    }
}

inline void XLConsume(std::uint32_t n) {
    TheStream().XLReadPos = static_cast<std::uint16_t>(TheStream().XLReadPos + n);
}
