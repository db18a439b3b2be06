// SPDX-License-Identifier: GPL-3.0-or-later
// The IFF chunk walker: groups and their types, pad bytes, a chunk cut short
// by the end of the file and stray bytes after the last chunk.
#include "common/iff_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes chunk(const char *id, Bytes body) {
    Bytes b(id, id + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(n >> s));
    b.insert(b.end(), body.begin(), body.end());
    if (n & 1) b.push_back(0);
    return b;
}

// "ID length [type] body-size" for each chunk, then the stray byte count.
std::string walk(const Bytes &d) {
    IffChunks chunks(d);
    IffChunk c;
    std::string r;
    while (chunks.next(c)) {
        r += std::string(c.id, 4) + " " + std::to_string(c.length) +
             (c.group ? " " + std::string(c.type, 4) : "") + " " + std::to_string(c.body.size()) +
             (c.cut ? " cut" : "") + "; ";
    }
    return r + "stray " + std::to_string(chunks.stray());
}

TEST(IffChunks, WalksChunksGroupsPaddingAndTheEnd) {
    Bytes twoOdd = chunk("NAME", {'a', 'b', 'c'});
    Bytes next = chunk("BODY", {1, 2});
    twoOdd.insert(twoOdd.end(), next.begin(), next.end());
    Bytes form = chunk("FORM", {'8', 'S', 'V', 'X', 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes cut = chunk("BODY", {1, 2, 3, 4});
    cut.resize(cut.size() - 2);
    Bytes stray = chunk("ANNO", {});
    stray.insert(stray.end(), {'x', 'y', 'z'});
    Bytes noPad = chunk("NAME", {'a'});
    noPad.pop_back();
    struct Case {
        const char *what;
        Bytes data;
        std::string walked;
    } cases[] = {
        {"odd lengths are padded", twoOdd, "NAME 3 3; BODY 2 2; stray 0"},
        {"a group and its type", form, "FORM 12 8SVX 8; stray 0"},
        {"a chunk cut short", cut, "BODY 4 2 cut; stray 0"},
        {"bytes after the last chunk", stray, "ANNO 0 0; stray 3"},
        {"the last pad byte missing", noPad, "NAME 1 1; stray 0"},
        {"too short for a header", Bytes{'F', 'O', 'R'}, "stray 3"},
    };
    for (const auto &c : cases) EXPECT_EQ(walk(c.data), c.walked) << c.what;
}

}  // namespace
