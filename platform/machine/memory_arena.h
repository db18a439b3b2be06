// SPDX-License-Identifier: GPL-3.0-or-later
// Conventional memory: one host buffer stands for the first megabyte.
//
// The DOS allocator hands out paragraph-aligned blocks inside it (INT 21h
// functions 48h, 49h, 4Ah). A real-mode address segment:offset is an offset
// into the buffer, so XMS moves and far pointers stay honest.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vpc {

inline constexpr std::uint32_t kMegabyte = 0x100000;
inline constexpr std::uint16_t kParagraph = 16;

class MemoryArena {
  public:
    // The arena runs from `firstSegment` for `paragraphs` paragraphs.
    MemoryArena(std::uint16_t firstSegment, std::uint32_t paragraphs);

    std::uint8_t *base() { return memory_.data(); }
    std::uint8_t *at(std::uint16_t segment, std::uint16_t offset = 0) {
        return memory_.data() + (static_cast<std::uint32_t>(segment) << 4) + offset;
    }
    std::uint8_t *linear(std::uint32_t address) { return memory_.data() + (address & 0xFFFFF); }
    // The segment of a pointer into the arena's buffer, or 0 when it is not in it.
    std::uint16_t segmentOf(const void *p) const;
    bool contains(const void *p, std::size_t bytes = 1) const;
    // The bytes from `p` to the end of the block in use that holds it, or to
    // the end of memory when no block holds it; nothing when `p` is not in
    // the arena's buffer at all. DOS checks a read into memory against it.
    std::optional<std::size_t> room(const void *p) const;

    // DOS 48h: allocate; 0 and the segment on success, else error 8 and the
    // largest free block. A block of no paragraphs is refused: it would share
    // its segment with the next block.
    struct Result {
        std::uint16_t error;  // 0 ok, 7 arena damaged, 8 not enough memory, 9 bad block
        std::uint16_t segment;
        std::uint16_t largest;  // paragraphs, when error is 8
    };
    Result allocate(std::uint16_t paragraphs);
    // DOS 49h: free a block given by its segment; 0 or 9.
    std::uint16_t release(std::uint16_t segment);
    // DOS 4Ah: resize in place.
    Result resize(std::uint16_t segment, std::uint16_t paragraphs);

    std::uint16_t largestFree() const;
    std::uint32_t totalFree() const;
    std::size_t blocksInUse() const;
    // The segments of the blocks in use, lowest first (what a program owns at its exit).
    std::vector<std::uint16_t> usedSegments() const;

    // Fault injection: the next `n` allocations fail as if memory ran out.
    void failNextAllocations(int n) { failNext_ = n; }
    // Fault injection: allocation number `k` (counting from 1 from now) fails.
    void failAllocationNumber(int k) { failAt_ = k; }
    // True while an injected failure has not fired yet.
    bool failurePending() const { return failAt_ > 0 || failNext_ > 0; }

  private:
    struct Block {
        std::uint32_t paragraphs;
        bool used;
    };
    std::vector<std::uint8_t> memory_;
    std::map<std::uint32_t, Block> blocks_;  // keyed by segment
    int failNext_ = 0;
    int failAt_ = 0;
};

}  // namespace vpc
