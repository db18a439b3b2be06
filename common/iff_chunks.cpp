// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/iff_chunks.h"

#include <algorithm>

bool IffIsGroup(const char id[4]) {
    return !std::memcmp(id, "FORM", 4) || !std::memcmp(id, "LIST", 4) ||
           !std::memcmp(id, "CAT ", 4) || !std::memcmp(id, "PROP", 4);
}

bool IffReadHeader(vpc::ByteCursor &c, IffHeader &h) {
    const auto id = c.bytes(4);
    h.length = c.be32();
    if (!c.ok()) {
        h = {};
        return false;
    }
    std::memcpy(h.id, id.data(), 4);
    return true;
}

IffChunks::IffChunks(std::span<const std::uint8_t> data, std::size_t from, std::size_t end)
    : data_(data), pos_(std::min(from, data.size())), end_(std::min(end, data.size())) {}

bool IffChunks::next(IffChunk &c) {
    c = {};
    if (stopped_ || pos_ > end_ || end_ - pos_ < kIffHeaderSize) return false;
    vpc::ByteCursor cur(data_, pos_);
    IffReadHeader(cur, c);
    c.offset = pos_;
    const std::size_t avail = cur.remaining();
    c.cut = c.length > avail;
    const std::size_t n = c.cut ? avail : c.length;
    c.body = cur.bytes(n);
    if (IffIsGroup(c.id) && n >= 4) {
        c.group = true;
        std::memcpy(c.type, c.body.data(), 4);
        c.body = c.body.subspan(4);
    }
    const std::uint64_t step = kIffHeaderSize + IffPadded(n);
    if (step > data_.size() - pos_) {
        stopped_ = true;
    } else {
        pos_ += static_cast<std::size_t>(step);
    }
    return true;
}
