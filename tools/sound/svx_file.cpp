// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sound/svx_file.h"

#include <algorithm>
#include <cstring>

#include "common/iff_chunks.h"
#include "tools/iff/iff_write.h"

namespace tools {

std::vector<std::uint8_t> BuildSvx(const SvxSample &s) {
    Bytes vhdr;
    PutBe32(vhdr, s.oneShotHiSamples);
    PutBe32(vhdr, s.repeatHiSamples);
    PutBe32(vhdr, s.samplesPerHiCycle);
    PutBe16(vhdr, s.samplesPerSec);
    vhdr.push_back(s.octaves);
    vhdr.push_back(s.compression);
    PutBe32(vhdr, s.volume);

    auto text = [](const auto &t) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(t.data());
        return Bytes(p, p + t.size());
    };
    Bytes body;
    AppendChunk(body, "VHDR", vhdr);
    if (!s.name.empty()) AppendChunk(body, "NAME", text(s.name));
    if (!s.annotation.empty()) AppendChunk(body, "ANNO", text(s.annotation));
    AppendChunk(body, "BODY", text(s.body));
    return Form("8SVX", body);
}

bool ParseSvx(std::span<const std::uint8_t> f, SvxParsed &out, std::string &error) {
    out = {};
    if (f.size() < 12 || std::memcmp(f.data(), "FORM", 4) || std::memcmp(f.data() + 8, "8SVX", 4)) {
        error = "not an IFF 8SVX file (no FORM of type 8SVX)";
        return false;
    }
    const std::size_t formEnd =
        std::min<std::uint64_t>(8 + std::uint64_t{vpc::ByteCursor(f, 4).be32()}, f.size());
    IffChunks chunks(f, 12, formEnd);
    IffChunk chunk;
    while (chunks.next(chunk)) {
        SvxChunk c{std::string(chunk.id, 4), static_cast<std::uint32_t>(chunk.offset),
                   chunk.length};
        out.chunks.push_back(c);
        if (chunk.cut) {
            error = "chunk " + c.id + " at " + std::to_string(chunk.offset) +
                    " runs past the end of the file";
            return false;
        }
        // The whole data, a group's type included.
        auto bytes = f.subspan(chunk.offset + kIffHeaderSize, c.length);
        if (c.id == "VHDR" && c.length >= 20) {
            SvxSample &s = out.sample;
            vpc::ByteCursor h(bytes);
            s.oneShotHiSamples = h.be32();
            s.repeatHiSamples = h.be32();
            s.samplesPerHiCycle = h.be32();
            s.samplesPerSec = h.be16();
            s.octaves = h.u8();
            s.compression = h.u8();
            s.volume = h.be32();
            out.haveHeader = true;
        } else if (c.id == "NAME") {
            out.sample.name.assign(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        } else if (c.id == "ANNO") {
            out.sample.annotation.assign(reinterpret_cast<const char *>(bytes.data()),
                                         bytes.size());
        } else if (c.id == "BODY") {
            out.sample.body.assign(
                reinterpret_cast<const std::int8_t *>(bytes.data()),
                reinterpret_cast<const std::int8_t *>(bytes.data()) + bytes.size());
        }
    }
    return true;
}

}  // namespace tools
