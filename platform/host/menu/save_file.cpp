// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/save_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/machine/atomic_file.h"

namespace vpc {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'X', 'S', 'A', 'V', 'E', '\x1A'};
// The game's record began every file before the header existed.
constexpr char kVersion1Magic[8] = {'Q', 'V', 'X', 'Q', 'S', 'A', 'V', '1'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 2 + 4 + 4;
constexpr std::size_t kMaxName = 256;
constexpr std::size_t kMaxShot = 64;
constexpr std::size_t kMaxGame = 64;

void put16(std::vector<std::uint8_t> &out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putText(std::vector<std::uint8_t> &out, const std::string &s, std::size_t max) {
    const std::size_t n = std::min(s.size(), max);
    put16(out, static_cast<std::uint32_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

std::uint32_t checksum(std::span<const std::uint8_t> body) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), body.data(), static_cast<uInt>(body.size())));
}

// Reads little-endian fields off a span; any read past its end fails the whole read.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == b_.size(); }
    std::span<const std::uint8_t> take(std::size_t n) {
        if (!ok_ || b_.size() - pos_ < n) {
            ok_ = false;
            return {};
        }
        auto s = b_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::uint32_t u16() {
        auto s = take(2);
        return ok_ ? s[0] | (s[1] << 8) : 0;
    }
    std::uint32_t u32() {
        std::uint32_t lo = u16();
        return lo | (u16() << 16);
    }
    std::string text(std::size_t max) {
        std::size_t n = u16();
        if (n > max) ok_ = false;
        auto s = take(n);
        return ok_ ? std::string(s.begin(), s.end()) : std::string();
    }

  private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The cause of a failed write, in a player's words.
std::string writeFailure(int err, const std::filesystem::path &dir) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case EACCES:
        case EPERM:
        case EROFS:
            return "no permission to write " + dir.string();
        default:
            return (err ? std::generic_category().message(err) : std::string("write failed")) +
                   " in " + dir.string();
    }
}

}  // namespace

std::vector<std::uint8_t> encodeSaveFile(const SaveFile &save) {
    std::vector<std::uint8_t> body;
    putText(body, save.name, kMaxName);
    const auto t = static_cast<std::uint64_t>(save.time);
    put32(body, static_cast<std::uint32_t>(t));
    put32(body, static_cast<std::uint32_t>(t >> 32));
    put16(body, static_cast<std::uint32_t>(save.disc));
    putText(body, save.shot, kMaxShot);
    putText(body, save.game, kMaxGame);
    const bool picture = !save.picture.empty() && save.picture.width <= kSavePictureWidth &&
                         save.picture.height <= kSavePictureHeight &&
                         save.picture.rgb.size() ==
                             static_cast<std::size_t>(save.picture.width) * save.picture.height * 3;
    put16(body, picture ? static_cast<std::uint32_t>(save.picture.width) : 0);
    put16(body, picture ? static_cast<std::uint32_t>(save.picture.height) : 0);
    if (picture) body.insert(body.end(), save.picture.rgb.begin(), save.picture.rgb.end());
    put32(body, static_cast<std::uint32_t>(save.state.size()));
    body.insert(body.end(), save.state.begin(), save.state.end());

    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put16(out, kSaveVersion);
    put32(out, static_cast<std::uint32_t>(body.size()));
    put32(out, checksum(body));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<SaveFile> decodeSaveFile(std::span<const std::uint8_t> bytes, std::string &error) {
    if (bytes.size() >= sizeof kVersion1Magic &&
        std::memcmp(bytes.data(), kVersion1Magic, sizeof kVersion1Magic) == 0) {
        if (bytes.size() > kMaxSaveState) {
            error = "the save is too large to be one";
            return std::nullopt;
        }
        SaveFile s;
        s.version = 1;
        s.state.assign(bytes.begin(), bytes.end());
        return s;
    }
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a QVX save file";
        return std::nullopt;
    }
    Reader head(bytes.subspan(sizeof kMagic));
    const std::uint32_t version = head.u16();
    const std::uint32_t length = head.u32();
    const std::uint32_t sum = head.u32();
    if (!head.ok()) {
        error = "the save file is cut short";
        return std::nullopt;
    }
    if (version != kSaveVersion && version != 2) {
        error = version > kSaveVersion
                    ? "the save was made by a newer QVX (version " + std::to_string(version) + ")"
                    : "unknown save version " + std::to_string(version);
        return std::nullopt;
    }
    auto body = bytes.subspan(kHeaderSize);
    if (body.size() < length) {
        error = "the save file is cut short";
        return std::nullopt;
    }
    if (body.size() > length) {
        error = "the save file has bytes after its end";
        return std::nullopt;
    }
    if (checksum(body) != sum) {
        error = "the save file is damaged (its checksum does not match)";
        return std::nullopt;
    }
    Reader r(body);
    SaveFile s;
    s.name = r.text(kMaxName);
    const std::uint64_t lo = r.u32();
    const std::uint64_t hi = r.u32();
    s.time = static_cast<std::int64_t>(lo | (hi << 32));
    s.disc = static_cast<int>(r.u16());
    s.shot = r.text(kMaxShot);
    s.version = static_cast<std::uint16_t>(version);
    if (version >= 3) s.game = r.text(kMaxGame);
    s.picture.width = static_cast<int>(r.u16());
    s.picture.height = static_cast<int>(r.u16());
    if (s.picture.width > kSavePictureWidth || s.picture.height > kSavePictureHeight ||
        (s.picture.width == 0) != (s.picture.height == 0)) {
        error = "the save file's picture has an impossible size";
        return std::nullopt;
    }
    auto rgb = r.take(static_cast<std::size_t>(s.picture.width) * s.picture.height * 3);
    s.picture.rgb.assign(rgb.begin(), rgb.end());
    const std::uint32_t stateSize = r.u32();
    if (stateSize > kMaxSaveState) {
        error = "the save file's game record is too large";
        return std::nullopt;
    }
    auto state = r.take(stateSize);
    s.state.assign(state.begin(), state.end());
    if (!r.ok() || !r.atEnd()) {
        error = "the save file's fields do not fit together";
        return std::nullopt;
    }
    return s;
}

bool writeSaveFile(const std::filesystem::path &path, const SaveFile &save, std::string &error) {
    std::error_code ec;
    // A folder that cannot be made is named with the reason (a read-only
    // data folder), not with the open that fails after it.
    if (std::filesystem::create_directories(path.parent_path(), ec); ec) {
        const int e = ec.value();
        error = "cannot make the folder " + path.parent_path().string() + ": " +
                (e == EACCES || e == EPERM || e == EROFS
                     ? std::string("no permission to write there (a read-only folder?)")
                     : std::generic_category().message(e));
        return false;
    }
    // The old save stays until the new one is whole.
    if (int err = writeFileAtomically(path, encodeSaveFile(save))) {
        error = writeFailure(err, path.parent_path());
        return false;
    }
    return true;
}

std::optional<SaveFile> readSaveFile(const std::filesystem::path &path, std::string &error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path.string() + ": " + ec.message();
        return std::nullopt;
    }
    // Nothing this large is a save: refuse it before reading it in.
    if (size > kMaxSaveState + 2 * kSavePictureWidth * kSavePictureHeight * 3) {
        error = "not a QVX save file (too large)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    return decodeSaveFile(bytes, error);
}

SavePicture makeSavePicture(const FrameView &frame) {
    SavePicture p;
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < static_cast<std::size_t>(frame.width) * frame.height)
        return p;
    p.width = kSavePictureWidth;
    p.height = kSavePictureHeight;
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    // Each picture pixel is the mean of the screen's pixels its area covers.
    for (int y = 0; y < p.height; ++y) {
        const int y0 = y * frame.height / p.height;
        const int y1 = std::max(y0 + 1, (y + 1) * frame.height / p.height);
        for (int x = 0; x < p.width; ++x) {
            const int x0 = x * frame.width / p.width;
            const int x1 = std::max(x0 + 1, (x + 1) * frame.width / p.width);
            std::uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t c =
                        frame.pixels[static_cast<std::size_t>(sy) * frame.width + sx];
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                    ++n;
                }
            auto *o = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
            o[0] = static_cast<std::uint8_t>(r / n);
            o[1] = static_cast<std::uint8_t>(g / n);
            o[2] = static_cast<std::uint8_t>(b / n);
        }
    }
    return p;
}

}  // namespace vpc
