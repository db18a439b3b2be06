// SPDX-License-Identifier: GPL-3.0-or-later
// The ILBM decoder on pictures whose header and body disagree.
#include "tools/iff/iff_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

void Put32(tools::Bytes &b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

void PutChunk(tools::Bytes &b, const char *id, const tools::Bytes &data) {
    b.insert(b.end(), id, id + 4);
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
}

// FORM ILBM with a BMHD of W x H, one plane, and a BODY of `body` bytes.
tools::Bytes Ilbm(int w, int h, bool packed, std::size_t body) {
    tools::Bytes bmhd(20, 0);
    bmhd[0] = static_cast<std::uint8_t>(w >> 8), bmhd[1] = static_cast<std::uint8_t>(w);
    bmhd[2] = static_cast<std::uint8_t>(h >> 8), bmhd[3] = static_cast<std::uint8_t>(h);
    bmhd[8] = 1;        // planes
    bmhd[10] = packed;  // compression
    tools::Bytes data(body, 0);
    // Packed: runs of 128 zeros (0x81 0x00) as far as the body goes.
    if (packed)
        for (std::size_t i = 0; i + 1 < body; i += 2) data[i] = 0x81;
    tools::Bytes inner{'I', 'L', 'B', 'M'};
    PutChunk(inner, "BMHD", bmhd);
    PutChunk(inner, "BODY", data);
    tools::Bytes file{'F', 'O', 'R', 'M'};
    Put32(file, static_cast<std::uint32_t>(inner.size()));
    file.insert(file.end(), inner.begin(), inner.end());
    return file;
}

// A header that claims far more than the body holds is refused before a
// picture of that size is made (this one would be 4 GB).
TEST(IlbmDecode, ABodyTooShortForTheHeaderIsRefused) {
    struct Case {
        int w, h;
        bool packed;
        std::size_t body;
        bool ok;
    } cases[] = {
        {65520, 65535, false, 64, false},
        {65520, 65535, true, 64, false},
        {16, 4, false, 8, true},  // two bytes a row, exactly
        {16, 4, false, 7, false},
        {1024, 2, true, 4, true},  // a row of 128 bytes is one run
        {1024, 2, true, 3, false},
    };
    for (const Case &c : cases) {
        tools::IlbmPicture pic;
        std::string err;
        const bool ok = tools::DecodeIlbm(Ilbm(c.w, c.h, c.packed, c.body), pic, err);
        EXPECT_EQ(ok, c.ok) << c.w << "x" << c.h << " " << err;
        if (!c.ok) {
            EXPECT_EQ(err, "the BODY is too short for a " + std::to_string(c.w) + "x" +
                               std::to_string(c.h) + " picture");
        }
    }
}

}  // namespace
