// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/memory_arena.h"

#include <algorithm>

namespace vpc {

MemoryArena::MemoryArena(std::uint16_t firstSegment, std::uint32_t paragraphs)
    : memory_(kMegabyte + 0x10000,
              0) {  // + the HMA wrap, so far pointers near the top stay in bounds
    paragraphs = std::min<std::uint32_t>(paragraphs,
                                         0xA000u - std::min<std::uint32_t>(firstSegment, 0xA000u));
    if (paragraphs) blocks_[firstSegment] = {paragraphs, false};
}

std::uint16_t MemoryArena::segmentOf(const void *p) const {
    auto *b = static_cast<const std::uint8_t *>(p);
    if (b < memory_.data() || b >= memory_.data() + kMegabyte) return 0;
    return static_cast<std::uint16_t>((b - memory_.data()) >> 4);
}

bool MemoryArena::contains(const void *p, std::size_t bytes) const {
    auto *b = static_cast<const std::uint8_t *>(p);
    return b >= memory_.data() && b + bytes <= memory_.data() + memory_.size();
}

std::optional<std::size_t> MemoryArena::room(const void *p) const {
    auto *b = static_cast<const std::uint8_t *>(p);
    if (b < memory_.data() || b >= memory_.data() + memory_.size()) return std::nullopt;
    const auto offset = static_cast<std::size_t>(b - memory_.data());
    std::size_t end = memory_.size();
    auto it = blocks_.upper_bound(static_cast<std::uint32_t>(offset >> 4));
    if (it != blocks_.begin()) {
        --it;
        const std::size_t start = static_cast<std::size_t>(it->first) << 4;
        const std::size_t blockEnd = start + (static_cast<std::size_t>(it->second.paragraphs) << 4);
        if (it->second.used && offset < blockEnd) end = blockEnd;
    }
    return end - offset;
}

MemoryArena::Result MemoryArena::allocate(std::uint16_t paragraphs) {
    bool inject = false;
    if (failNext_ > 0) {
        --failNext_;
        inject = true;
    }
    if (failAt_ > 0 && --failAt_ == 0) inject = true;
    if (inject || paragraphs == 0 || paragraphs == 0xFFFF) return {8, 0, largestFree()};
    for (auto &[seg, blk] : blocks_) {
        if (blk.used || blk.paragraphs < paragraphs) continue;
        std::uint32_t rest = blk.paragraphs - paragraphs;
        blk.used = true;
        blk.paragraphs = paragraphs;
        if (rest) blocks_[seg + paragraphs] = {rest, false};
        return {0, static_cast<std::uint16_t>(seg), 0};
    }
    return {8, 0, largestFree()};
}

std::uint16_t MemoryArena::release(std::uint16_t segment) {
    auto it = blocks_.find(segment);
    if (it == blocks_.end() || !it->second.used) return 9;
    it->second.used = false;
    // Merge with the free neighbours.
    auto next = std::next(it);
    if (next != blocks_.end() && !next->second.used &&
        next->first == it->first + it->second.paragraphs) {
        it->second.paragraphs += next->second.paragraphs;
        blocks_.erase(next);
    }
    if (it != blocks_.begin()) {
        auto prev = std::prev(it);
        if (!prev->second.used && prev->first + prev->second.paragraphs == it->first) {
            prev->second.paragraphs += it->second.paragraphs;
            blocks_.erase(it);
        }
    }
    return 0;
}

MemoryArena::Result MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
    auto it = blocks_.find(segment);
    if (it == blocks_.end() || !it->second.used) return {9, 0, 0};
    Block &b = it->second;
    if (paragraphs <= b.paragraphs) {
        std::uint32_t rest = b.paragraphs - paragraphs;
        b.paragraphs = paragraphs;
        if (rest) {
            blocks_[segment + paragraphs] = {rest, true};
            release(static_cast<std::uint16_t>(segment + paragraphs));
        }
        return {0, segment, 0};
    }
    auto next = std::next(it);
    std::uint32_t avail = b.paragraphs;
    if (next != blocks_.end() && !next->second.used && next->first == segment + b.paragraphs)
        avail += next->second.paragraphs;
    if (avail < paragraphs)
        return {8, 0, static_cast<std::uint16_t>(std::min<std::uint32_t>(avail, 0xFFFF))};
    std::uint32_t rest = avail - paragraphs;
    if (avail != b.paragraphs) blocks_.erase(next);
    b.paragraphs = paragraphs;
    if (rest) blocks_[segment + paragraphs] = {rest, false};
    return {0, segment, 0};
}

std::uint16_t MemoryArena::largestFree() const {
    std::uint32_t best = 0;
    for (const auto &[seg, blk] : blocks_)
        if (!blk.used) best = std::max(best, blk.paragraphs);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(best, 0xFFFF));
}

std::uint32_t MemoryArena::totalFree() const {
    std::uint32_t sum = 0;
    for (const auto &[seg, blk] : blocks_)
        if (!blk.used) sum += blk.paragraphs;
    return sum;
}

std::size_t MemoryArena::blocksInUse() const {
    return static_cast<std::size_t>(std::count_if(blocks_.begin(), blocks_.end(),
                                                  [](const auto &kv) { return kv.second.used; }));
}

std::vector<std::uint16_t> MemoryArena::usedSegments() const {
    std::vector<std::uint16_t> out;
    for (const auto &[seg, blk] : blocks_)
        if (blk.used) out.push_back(static_cast<std::uint16_t>(seg));
    return out;
}

}  // namespace vpc
