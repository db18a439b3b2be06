#include "tools/sound/svx_file.h"

#include <algorithm>
#include <cstring>

namespace tools {
namespace {

void put32(std::vector<std::uint8_t> &b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void put16(std::vector<std::uint8_t> &b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void putId(std::vector<std::uint8_t> &b, const char *id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A chunk with its even padding.
void chunk(std::vector<std::uint8_t> &b, const char *id, const std::uint8_t *data, std::size_t n) {
    putId(b, id);
    put32(b, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) b.push_back(data[i]);
    if (n & 1) b.push_back(0);
}

std::uint32_t get32(std::span<const std::uint8_t> f, std::size_t at) {
    return static_cast<std::uint32_t>(f[at]) << 24 | static_cast<std::uint32_t>(f[at + 1]) << 16 |
           static_cast<std::uint32_t>(f[at + 2]) << 8 | f[at + 3];
}
std::uint16_t get16(std::span<const std::uint8_t> f, std::size_t at) {
    return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]);
}

}  // namespace

std::vector<std::uint8_t> BuildSvx(const SvxSample &s) {
    std::vector<std::uint8_t> vhdr;
    put32(vhdr, s.oneShotHiSamples);
    put32(vhdr, s.repeatHiSamples);
    put32(vhdr, s.samplesPerHiCycle);
    put16(vhdr, s.samplesPerSec);
    vhdr.push_back(s.octaves);
    vhdr.push_back(s.compression);
    put32(vhdr, s.volume);

    std::vector<std::uint8_t> body;
    chunk(body, "VHDR", vhdr.data(), vhdr.size());
    if (!s.name.empty())
        chunk(body, "NAME", reinterpret_cast<const std::uint8_t *>(s.name.data()), s.name.size());
    if (!s.annotation.empty())
        chunk(body, "ANNO", reinterpret_cast<const std::uint8_t *>(s.annotation.data()),
              s.annotation.size());
    chunk(body, "BODY", reinterpret_cast<const std::uint8_t *>(s.body.data()), s.body.size());

    std::vector<std::uint8_t> file;
    putId(file, "FORM");
    put32(file, static_cast<std::uint32_t>(body.size() + 4));
    putId(file, "8SVX");
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

bool ParseSvx(std::span<const std::uint8_t> f, SvxParsed &out, std::string &error) {
    out = {};
    if (f.size() < 12 || std::memcmp(f.data(), "FORM", 4) || std::memcmp(f.data() + 8, "8SVX", 4)) {
        error = "not an IFF 8SVX file (no FORM of type 8SVX)";
        return false;
    }
    std::uint64_t formEnd =
        std::min<std::uint64_t>(8 + static_cast<std::uint64_t>(get32(f, 4)), f.size());
    std::size_t at = 12;
    while (at + 8 <= formEnd) {
        SvxChunk c{std::string(reinterpret_cast<const char *>(f.data() + at), 4),
                   static_cast<std::uint32_t>(at), get32(f, at + 4)};
        out.chunks.push_back(c);
        std::size_t data = at + 8;
        if (data + static_cast<std::uint64_t>(c.length) > f.size()) {
            error =
                "chunk " + c.id + " at " + std::to_string(at) + " runs past the end of the file";
            return false;
        }
        auto bytes = f.subspan(data, c.length);
        if (c.id == "VHDR" && c.length >= 20) {
            SvxSample &s = out.sample;
            s.oneShotHiSamples = get32(bytes, 0);
            s.repeatHiSamples = get32(bytes, 4);
            s.samplesPerHiCycle = get32(bytes, 8);
            s.samplesPerSec = get16(bytes, 12);
            s.octaves = bytes[14];
            s.compression = bytes[15];
            s.volume = get32(bytes, 16);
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
        at = data + c.length + (c.length & 1);
    }
    return true;
}

}  // namespace tools
