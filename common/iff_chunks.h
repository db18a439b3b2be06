// SPDX-License-Identifier: GPL-3.0-or-later
// IFF chunks: the 8-byte header (four-character type, big-endian length), the
// groups that hold further chunks (FORM, LIST, CAT, PROP: a four-character
// type after the header) and the pad byte that keeps every chunk even.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/machine/byte_cursor.h"

inline constexpr std::size_t kIffHeaderSize = 8;

// A length rounded up to the even size the chunk takes in the file.
constexpr std::uint64_t IffPadded(std::uint64_t n) {
    return n + (n & 1);
}
bool IffIsGroup(const char id[4]);

// A chunk header read at the cursor: its type and its length as stored.
struct IffHeader {
    char id[4] = {};
    std::uint32_t length = 0;
    bool is(const char *tag) const { return std::memcmp(id, tag, 4) == 0; }
};
// False (and the cursor failed) when fewer than 8 bytes are left.
bool IffReadHeader(vpc::ByteCursor &c, IffHeader &h);

// One chunk met by the walk.
struct IffChunk : IffHeader {
    std::size_t offset = 0;              // of the header in the walked bytes
    bool group = false;                  // FORM, LIST, CAT or PROP with room for its type
    char type[4] = {};                   // a group's type
    std::span<const std::uint8_t> body;  // the data (a group's after its type), cut at the end
    bool cut = false;                    // the length runs past the end of the bytes
    bool typeIs(const char *tag) const { return std::memcmp(type, tag, 4) == 0; }
};

// Walks the chunks one after the other. Headers are read in [from, end) of
// the bytes; a chunk's data may reach to the end of the bytes. The walk stops
// at the first chunk that does not fit (the last one given is then cut, or
// its pad byte was missing) or when fewer than 8 bytes are left (stray()).
class IffChunks {
  public:
    explicit IffChunks(std::span<const std::uint8_t> data, std::size_t from = 0,
                       std::size_t end = static_cast<std::size_t>(-1));
    bool next(IffChunk &c);
    // Where the next chunk would start.
    std::size_t pos() const { return pos_; }
    // Bytes left after the last whole chunk, fewer than a header.
    std::size_t stray() const {
        return stopped_ || end_ - pos_ >= kIffHeaderSize ? 0 : end_ - pos_;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_;
    std::size_t end_;
    bool stopped_ = false;
};
