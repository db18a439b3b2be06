// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos/disc_image.h"

#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <span>

#include "platform/dos/dos_names.h"
#include "platform/machine/byte_cursor.h"

namespace fs = std::filesystem;

namespace vpc {

// An ISO 9660 image file, read through libcdio, or the data track of a cue
// sheet, read from its file: `sectorBytes` a sector, the 2048 data bytes at
// `dataOffset` in each, the track's first sector at byte `start`.
struct DiscImage::Source {
    iso9660_t *iso = nullptr;
    int fd = -1;
    std::uint64_t start = 0;
    std::uint32_t sectorBytes = 0;
    std::uint32_t dataOffset = 0;
    ~Source() {
        if (iso) iso9660_close(iso);
        if (fd >= 0) ::close(fd);
    }
};

namespace {

constexpr std::uint32_t kSector = ISO_BLOCKSIZE;
// No directory of a CD-ROM comes near this; a record claiming more lies.
constexpr std::uint32_t kMaxDirectoryBytes = 4u << 20;
// ISO 9660 nests folders 8 deep; deeper paths are only met through folders
// that point back at their parents.
constexpr std::size_t kMaxDepth = 32;
// A cue sheet of 99 tracks is a few kilobytes.
constexpr std::size_t kMaxCueBytes = 64 * 1024;
constexpr std::uint32_t kVolumeDescriptorSector = 16;
constexpr std::uint8_t kFlagDirectory = 0x02, kFlagAssociated = 0x04;

// libcdio reports through a global log; its warnings about a damaged image
// are answered by the caller's error, so they are kept out of the console.
void quietLog(cdio_log_level_t, const char *) {}

void setQuietLog() {
    static const bool done = (cdio_log_set_handler(quietLog), true);
    (void)done;
}

// "START.SHT;1" -> "START.SHT", "README.;1" -> "README".
std::string dosName(std::string n) {
    if (auto semi = n.find(';'); semi != std::string::npos) n.resize(semi);
    if (!n.empty() && n.back() == '.') n.pop_back();
    return upperCase(n);
}

// A name a DOS path can spell: no separator, no character DOS refuses.
bool spellable(const std::string &name) {
    return name.find_first_of("/\\") == std::string::npos && !dosComponent(name).empty();
}

void dosTime(const std::tm &tm, std::uint16_t &time, std::uint16_t &date) {
    int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
    int mon = std::clamp(tm.tm_mon + 1, 1, 12), day = std::clamp(tm.tm_mday, 1, 31);
    int hour = std::clamp(tm.tm_hour, 0, 23), min = std::clamp(tm.tm_min, 0, 59);
    int sec = std::clamp(tm.tm_sec, 0, 59);
    time = static_cast<std::uint16_t>((hour << 11) | (min << 5) | (sec / 2));
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | (mon << 5) | day);
}

// One directory record (the caller has checked that its name fits inside
// it): length, extended attribute length, extent and size (both byte
// orders; the little-endian half is read), the recording time (years since
// 1900, month, day, hour, minute, second, zone), flags, interleave, volume
// sequence number, the name's length and the name.
struct Record {
    DiscEntry entry;
    std::string recorded;  // the name as recorded
    std::uint8_t flags = 0;
};

Record readRecord(std::span<const std::uint8_t> bytes) {
    ByteCursor c(bytes);
    Record r;
    c.skip(2);
    r.entry.lsn = c.le32();
    c.skip(4);
    r.entry.size = c.le32();
    c.skip(4);
    std::tm tm{};
    tm.tm_year = c.u8();
    tm.tm_mon = c.u8() - 1;
    tm.tm_mday = c.u8();
    tm.tm_hour = c.u8();
    tm.tm_min = c.u8();
    tm.tm_sec = c.u8();
    c.skip(1);
    dosTime(tm, r.entry.time, r.entry.date);
    r.flags = c.u8();
    c.skip(6);
    const auto name = c.bytes(c.u8());
    r.recorded.assign(name.begin(), name.end());
    r.entry.isDirectory = (r.flags & kFlagDirectory) != 0;
    r.entry.name = dosName(r.recorded);
    return r;
}

std::string dirKey(const std::vector<std::string> &dir) {
    std::string k = "/";
    for (auto &c : dir) k += upperCase(c) + "/";
    return k;
}

// Opens `path` for reading without waiting on a fifo or a device; -1, with
// `why`, when it cannot be opened or is not a regular file.
int openRegular(const fs::path &path, int flags, std::string &why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return -1;
    }
    return fd;
}

// What a cue sheet says of its first track, the one with the file system.
struct CueSheet {
    std::vector<std::string> files;  // every FILE named, as written
    std::size_t dataFile = 0;        // the index of the file holding track 01
    std::string fileType;
    std::string mode;                         // "MODE1/2352"
    std::optional<std::uint64_t> start, end;  // in sectors of the file
    int tracks = 0;
};

// "MM:SS:FF" (75 frames a second) in sectors.
std::optional<std::uint64_t> cueTime(const std::string &t) {
    unsigned m = 0, s = 0, f = 0;
    char tail = 0;
    if (std::sscanf(t.c_str(), "%u:%u:%u%c", &m, &s, &f, &tail) != 3 || s >= 60 || f >= 75 ||
        m > 99)
        return std::nullopt;
    return (std::uint64_t(m) * 60 + s) * 75 + f;
}

// The words of a cue sheet line; a word in double quotes may hold blanks.
std::vector<std::string> cueWords(const std::string &line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string::npos) break;
        if (line[i] == '"') {
            const std::size_t j = line.find('"', i + 1);
            words.push_back(line.substr(i + 1, j == std::string::npos ? j : j - i - 1));
            if (j == std::string::npos) break;
            i = j + 1;
        } else {
            const std::size_t j = line.find_first_of(" \t", i);
            words.push_back(line.substr(i, j == std::string::npos ? j : j - i));
            if (j == std::string::npos) break;
            i = j;
        }
    }
    return words;
}

// Reads the sheet's FILE, TRACK and INDEX lines; other lines (REM, TITLE,
// FLAGS, PREGAP, ...) say nothing about where the data lies. False, with
// `why`, for a line it cannot make sense of, or tracks that do not count up
// from 01.
bool parseCue(const std::string &text, CueSheet &cue, std::string &why) {
    int line = 0, track = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string l = text.substr(at, nl - at);
        at = nl + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        const std::vector<std::string> w = cueWords(l);
        if (w.empty()) continue;
        const std::string key = upperCase(w[0]), where = " on line " + std::to_string(line);
        if (key == "FILE") {
            if (w.size() < 3 || w[1].empty()) {
                why = "the cue sheet has a FILE line without a name and type" + where;
                return false;
            }
            cue.files.push_back(w[1]);
            if (track == 0) cue.fileType = upperCase(w[2]);
        } else if (key == "TRACK") {
            char *end = nullptr;
            const long n = w.size() == 3 ? std::strtol(w[1].c_str(), &end, 10) : -1;
            if (n < 1 || n > 99 || *end != '\0') {
                why = "the cue sheet has a TRACK line without a number and mode" + where;
                return false;
            }
            if (cue.files.empty()) {
                why = "the cue sheet has a TRACK before any FILE" + where;
                return false;
            }
            if (n != track + 1) {
                why = "the cue sheet's tracks do not count up from 01 (TRACK " + w[1] + where + ")";
                return false;
            }
            track = static_cast<int>(n);
            cue.tracks = track;
            if (track == 1) {
                cue.dataFile = cue.files.size() - 1;
                cue.mode = upperCase(w[2]);
            }
        } else if (key == "INDEX") {
            const auto time = w.size() == 3 ? cueTime(w[2]) : std::nullopt;
            if (!time || track == 0) {
                why =
                    "the cue sheet has an INDEX line that is not 'INDEX NN MM:SS:FF' after a "
                    "TRACK" +
                    where;
                return false;
            }
            if (track == 1 && std::atoi(w[1].c_str()) == 1 && !cue.start) cue.start = time;
            // Track 1 ends where the next track in its file begins.
            if (track == 2 && cue.files.size() - 1 == cue.dataFile && !cue.end) cue.end = time;
        }
    }
    return true;
}

// Where a data track's 2048 bytes lie in its sectors, by its mode; false for
// a track that holds no data.
bool dataLayout(const std::string &mode, std::uint32_t &sectorBytes, std::uint32_t &offset) {
    struct Layout {
        const char *mode;
        std::uint32_t sectorBytes, offset;
    };
    // Mode 1: sync and header before the data; mode 2 form 1: a subheader too.
    static constexpr Layout kLayouts[] = {{"MODE1/2048", 2048, 0},
                                          {"MODE1/2352", 2352, 16},
                                          {"MODE2/2336", 2336, 8},
                                          {"MODE2/2352", 2352, 24}};
    for (const Layout &l : kLayouts) {
        if (mode != l.mode) continue;
        sectorBytes = l.sectorBytes;
        offset = l.offset;
        return true;
    }
    return false;
}

// Opens the data track of the cue sheet `file` into `src`; false, with
// `error`, when the sheet cannot be read, names a file outside its folder or
// one that is not a regular file, or its first track holds no data.
bool openCue(const fs::path &file, DiscImage::Source &src, std::uint32_t &sectors,
             std::string &error) {
    const std::string name = file.string();
    std::string why;
    const int cueFd = openRegular(file, 0, why);
    if (cueFd < 0) {
        error = name + ": " + why;
        return false;
    }
    std::string text(kMaxCueBytes + 1, '\0');
    std::size_t got = 0;
    for (ssize_t n = 0; got < text.size(); got += static_cast<std::size_t>(n))
        if ((n = ::read(cueFd, text.data() + got, text.size() - got)) <= 0) break;
    ::close(cueFd);
    if (got > kMaxCueBytes) {
        error = name + ": too large for a cue sheet";
        return false;
    }
    text.resize(got);
    CueSheet cue;
    if (!parseCue(text, cue, why)) {
        error = name + ": " + why;
        return false;
    }
    if (cue.files.empty() || cue.tracks == 0) {
        error = name + ": the cue sheet names no " + (cue.files.empty() ? "data file" : "track");
        return false;
    }
    // The sheet's files sit in its folder: a name or a link leading
    // elsewhere is refused rather than opened.
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::absolute(file, ec).parent_path(), ec);
    std::vector<fs::path> resolved;
    for (const std::string &d : cue.files) {
        const fs::path p(d);
        const std::string named = name + ": the cue sheet names '" + d + "'";
        bool outside = p.is_absolute() ||
                       std::any_of(p.begin(), p.end(), [](const fs::path &c) { return c == ".."; });
        if (outside) {
            error = named + " outside its folder";
            return false;
        }
        fs::path real = fs::canonical(folder / p, ec);
        if (ec) {
            error = named + ", which is missing";
            return false;
        }
        const fs::path rel = real.lexically_relative(folder);
        if (rel.empty() || *rel.begin() == "..") {
            error = named + ", which leads outside its folder";
            return false;
        }
        if (!fs::is_regular_file(real, ec)) {
            error = named + ", which is not a regular file";
            return false;
        }
        resolved.push_back(real);
    }
    if (cue.fileType != "BINARY") {
        error = name + ": its first track is not in a BINARY file";
        return false;
    }
    if (!dataLayout(cue.mode, src.sectorBytes, src.dataOffset)) {
        error = name + ": its first track is not a data track (" + cue.mode + ")";
        return false;
    }
    if (!cue.start) {
        error = name + ": its first track has no INDEX 01";
        return false;
    }
    const fs::path &data = resolved[cue.dataFile];
    src.fd = openRegular(data, O_NOFOLLOW, why);
    if (src.fd < 0) {
        error = name + ": " + data.string() + ": " + why;
        return false;
    }
    struct stat st {};
    ::fstat(src.fd, &st);
    src.start = *cue.start * src.sectorBytes;
    const std::uint64_t bytes = std::uint64_t(st.st_size);
    std::uint64_t n = bytes > src.start ? (bytes - src.start) / src.sectorBytes : 0;
    if (cue.end) n = std::min(n, *cue.end > *cue.start ? *cue.end - *cue.start : 0);
    sectors = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
    return true;
}

}  // namespace

bool isDiscImageName(const fs::path &file) {
    std::string ext = upperCase(file.extension().string());
    return ext == ".ISO" || ext == ".CUE";
}

DiscImage::~DiscImage() = default;

std::unique_ptr<DiscImage> DiscImage::open(const fs::path &file, std::string &error) {
    setQuietLog();
    const std::string name = file.string();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = name + ": no such disc image";
        return nullptr;
    }
    std::unique_ptr<DiscImage> img(new DiscImage);
    img->file_ = file;
    img->source_ = std::make_unique<Source>();
    Source &src = *img->source_;
    bool cue = upperCase(file.extension().string()) == ".CUE";
    if (cue) {
        if (!openCue(file, src, img->sectors_, error)) return nullptr;
    } else {
        src.iso = iso9660_open(name.c_str());
        if (!src.iso) {
            error = name + ": not an ISO 9660 disc image";
            return nullptr;
        }
        img->sectors_ = static_cast<std::uint32_t>(
            std::min<std::uintmax_t>(fs::file_size(file, ec) / kSector, UINT32_MAX));
    }
    if (!img->readVolumeDescriptor()) {
        error = name + (cue ? ": its first track holds no ISO 9660 file system"
                            : ": its primary volume descriptor cannot be read");
        return nullptr;
    }
    return img;
}

bool DiscImage::readVolumeDescriptor() {
    std::uint8_t sector[kSector];
    if (!readSectors(kVolumeDescriptorSector, 1, sector)) return false;
    // Type 1 and "CD001"; the volume identifier at 40 (32 characters), the
    // volume's size in sectors at 80, the root's directory record at 156.
    ByteCursor c(sector, kSector);
    const std::uint8_t type = c.u8();
    const auto magic = c.bytes(5);
    if (type != 1 || !std::equal(magic.begin(), magic.end(), "CD001")) return false;
    c.skip(34);
    const auto id = c.bytes(32);
    label_ = upperCase(std::string(id.begin(), std::find(id.begin(), id.end(), 0)));
    while (!label_.empty() && label_.back() == ' ') label_.pop_back();
    c.skip(8);
    volumeSectors_ = c.le32();
    const std::span<const std::uint8_t> root(sector + 156, 34);
    if (root[0] != 34 || root[32] != 1) return false;
    root_ = readRecord(root).entry;
    root_.name.clear();
    root_.isDirectory = true;
    return true;
}

std::optional<std::vector<DiscEntry>> DiscImage::readDirectory(const DiscEntry &self) {
    // A directory record that points past the end of the image, or claims
    // more than a directory holds, is not followed.
    const std::uint64_t end =
        std::uint64_t(self.lsn) + (std::uint64_t(self.size) + kSector - 1) / kSector;
    if (!self.isDirectory || self.size > kMaxDirectoryBytes || end > sectors_) return std::nullopt;
    const std::uint32_t count = (self.size + kSector - 1) / kSector;
    std::vector<std::uint8_t> bytes(std::size_t(count) * kSector);
    if (!readSectors(self.lsn, count, bytes.data())) return std::nullopt;
    const std::span<const std::uint8_t> data(bytes);
    // A record never crosses a sector; a zero length ends the sector's
    // records. A record shorter than its fixed part, or whose name runs
    // past its length or its sector, makes the whole directory unreadable.
    std::vector<DiscEntry> out;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t len = data[at];
        if (len == 0) {
            at = (at / kSector + 1) * kSector;
            continue;
        }
        if (len < 34 || at % kSector + len > kSector || 33 + std::size_t(data[at + 32]) > len)
            return std::nullopt;
        Record r = readRecord(data.subspan(at, len));
        at += len;
        // The folder itself and its parent are named by the bytes 0 and 1.
        if (r.recorded.size() == 1 && static_cast<unsigned char>(r.recorded[0]) <= 1) continue;
        // An associated file shares its name with the file it belongs to.
        if (r.flags & kFlagAssociated || !spellable(r.entry.name)) continue;
        // A name seen twice (a file in several extents) is listed once.
        if (std::any_of(out.begin(), out.end(),
                        [&](const DiscEntry &o) { return o.name == r.entry.name; }))
            continue;
        out.push_back(std::move(r.entry));
    }
    std::sort(out.begin(), out.end(),
              [](const DiscEntry &a, const DiscEntry &b) { return a.name < b.name; });
    return out;
}

const std::vector<DiscEntry> *DiscImage::list(const std::vector<std::string> &dir) {
    if (dir.size() > kMaxDepth) return nullptr;
    const std::string key = dirKey(dir);
    if (auto it = dirs_.find(key); it != dirs_.end()) return it->second ? &*it->second : nullptr;
    std::optional<std::vector<DiscEntry>> entries;
    if (dir.empty()) {
        entries = readDirectory(root_);
    } else {
        const std::vector<std::string> parent(dir.begin(), dir.end() - 1);
        const std::string want = upperCase(dir.back());
        if (const std::vector<DiscEntry> *up = list(parent)) {
            // The folder is read at the extent its own record gives.
            auto e = std::find_if(up->begin(), up->end(),
                                  [&](const DiscEntry &x) { return x.name == want; });
            if (e != up->end() && e->isDirectory) entries = readDirectory(*e);
        }
    }
    auto &stored = dirs_[key] = std::move(entries);
    return stored ? &*stored : nullptr;
}

std::optional<DiscEntry> DiscImage::find(const std::vector<std::string> &path) {
    if (path.empty()) return root_;
    std::vector<std::string> parent(path.begin(), path.end() - 1);
    const std::vector<DiscEntry> *l = list(parent);
    if (!l) return std::nullopt;
    const std::string want = upperCase(path.back());
    for (const DiscEntry &e : *l)
        if (e.name == want) return e;
    return std::nullopt;
}

bool DiscImage::readSectors(std::uint32_t lsn, std::uint32_t count, std::uint8_t *out) {
    if (std::uint64_t(lsn) + count > sectors_) return false;
    if (source_->iso)
        return std::int64_t{iso9660_iso_seek_read(source_->iso, out, static_cast<lsn_t>(lsn),
                                                  count)} == std::int64_t{count} * kSector;
    const Source &s = *source_;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = s.start + (std::uint64_t(lsn) + i) * s.sectorBytes + s.dataOffset;
        std::size_t done = 0;
        while (done < kSector) {
            const ssize_t n = ::pread(s.fd, out + std::size_t(i) * kSector + done, kSector - done,
                                      static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool DiscImage::read(const DiscEntry &file, std::uint32_t offset, void *out, std::size_t count,
                     std::size_t &done) {
    done = 0;
    if (offset >= file.size || count == 0) return true;
    count = std::min<std::size_t>(count, file.size - offset);
    auto *dst = static_cast<std::uint8_t *>(out);
    std::uint8_t sector[kSector];
    // Whole sectors go straight to the caller; the partial ones at either
    // end pass through a sector buffer.
    while (done < count) {
        std::uint32_t pos = offset + static_cast<std::uint32_t>(done);
        std::uint32_t lsn = file.lsn + pos / kSector, within = pos % kSector;
        std::size_t left = count - done;
        if (within == 0 && left >= kSector) {
            std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(left / kSector, 64));
            if (!readSectors(lsn, n, dst + done)) return false;
            done += std::size_t(n) * kSector;
        } else {
            if (!readSectors(lsn, 1, sector)) return false;
            std::size_t n = std::min<std::size_t>(left, kSector - within);
            std::memcpy(dst + done, sector + within, n);
            done += n;
        }
    }
    return true;
}

}  // namespace vpc
