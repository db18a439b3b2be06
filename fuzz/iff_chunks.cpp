// SPDX-License-Identifier: GPL-3.0-or-later
// The IFF chunk walker over arbitrary bytes, groups opened to any depth, and
// the byte cursor reading fields to the end: every span given lies inside the
// bytes and the walk always moves forward.
#include "common/iff_chunks.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void walk(std::span<const std::uint8_t> data, int depth) {
    IffChunks chunks(data);
    IffChunk c;
    std::size_t last = 0;
    bool first = true;
    while (chunks.next(c)) {
        if (!first && c.offset <= last) std::abort();
        first = false;
        last = c.offset;
        if (c.body.data() < data.data() ||
            c.body.data() + c.body.size() > data.data() + data.size())
            std::abort();
        if (c.group && depth < 64) walk(c.body, depth + 1);
    }
    if (chunks.stray() >= kIffHeaderSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    walk({data, size}, 0);
    vpc::ByteCursor c(data, size);
    while (c.ok()) {
        const std::size_t before = c.remaining();
        switch (before % 5) {
            case 0:
                c.be16();
                break;
            case 1:
                c.be32();
                break;
            case 2:
                c.bytes(before / 3 + 1);
                break;
            case 3:
                c.be24();
                break;
            default:
                c.u8();
                break;
        }
        if (c.ok() && c.remaining() >= before) std::abort();
    }
    if (!c.atEnd()) std::abort();
    return 0;
}
