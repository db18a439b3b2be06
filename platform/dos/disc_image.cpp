#include "platform/dos/disc_image.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>

#include "platform/dos/dos_names.h"

namespace fs = std::filesystem;

namespace vpc {

// Either an ISO 9660 file image or a CD image opened through its cue sheet.
struct DiscImage::Source {
    iso9660_t *iso = nullptr;
    CdIo_t *cd = nullptr;
    ~Source() {
        if (iso) iso9660_close(iso);
        if (cd) cdio_destroy(cd);
    }
    CdioList_t *readdir(const std::string &path) const {
        return iso ? iso9660_ifs_readdir(iso, path.c_str()) : iso9660_fs_readdir(cd, path.c_str());
    }
    iso9660_stat_t *stat(const char *path) const {
        return iso ? iso9660_ifs_stat(iso, path) : iso9660_fs_stat(cd, path);
    }
    bool readPvd(iso9660_pvd_t &pvd) const {
        return iso ? iso9660_ifs_read_pvd(iso, &pvd) : iso9660_fs_read_pvd(cd, &pvd);
    }
};

namespace {

constexpr std::uint32_t kSector = ISO_BLOCKSIZE;
// No directory of a CD-ROM comes near this; a record claiming more lies.
constexpr std::uint32_t kMaxDirectoryBytes = 4u << 20;
// ISO 9660 nests folders 8 deep; deeper paths are only met through folders
// that point back at their parents, and each level costs libcdio a walk.
constexpr std::size_t kMaxDepth = 32;

// libcdio reports through a global log; its warnings about a damaged image
// are answered by the caller's error, so they are kept out of the console.
void quietLog(cdio_log_level_t, const char *) {}

void setQuietLog() {
    static const bool done = (cdio_log_set_handler(quietLog), true);
    (void)done;
}

// "START.SHT;1" -> "START.SHT", "README.;1" -> "README".
std::string dosName(const char *raw) {
    std::string n(raw);
    if (auto semi = n.find(';'); semi != std::string::npos) n.resize(semi);
    if (!n.empty() && n.back() == '.') n.pop_back();
    return upperCase(n);
}

void dosTime(const struct tm &tm, std::uint16_t &time, std::uint16_t &date) {
    int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
    int mon = std::clamp(tm.tm_mon + 1, 1, 12), day = std::clamp(tm.tm_mday, 1, 31);
    int hour = std::clamp(tm.tm_hour, 0, 23), min = std::clamp(tm.tm_min, 0, 59);
    int sec = std::clamp(tm.tm_sec, 0, 59);
    time = static_cast<std::uint16_t>((hour << 11) | (min << 5) | (sec / 2));
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | (mon << 5) | day);
}

DiscEntry entryOf(const iso9660_stat_t &s) {
    DiscEntry e;
    e.raw = s.filename;
    e.name = dosName(s.filename);
    e.isDirectory = s.type == iso9660_stat_s::_STAT_DIR;
    e.lsn = static_cast<std::uint32_t>(s.lsn);
    e.size = s.size;
    dosTime(s.tm, e.time, e.date);
    return e;
}

std::string dirKey(const std::vector<std::string> &dir) {
    std::string k = "/";
    for (auto &c : dir) k += upperCase(c) + "/";
    return k;
}

// The data files a cue sheet names (FILE "name" TYPE), as written, and
// whether it has a TRACK line.
std::vector<std::string> cueFiles(const fs::path &cue, bool &tracks) {
    std::vector<std::string> names;
    tracks = false;
    std::ifstream in(cue);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i != std::string::npos && line.compare(i, 6, "TRACK ") == 0) tracks = true;
        if (i == std::string::npos || line.compare(i, 5, "FILE ") != 0) continue;
        i = line.find_first_not_of(" \t", i + 5);
        if (i == std::string::npos) continue;
        std::string name;
        if (line[i] == '"') {
            std::size_t j = line.find('"', i + 1);
            if (j == std::string::npos) continue;
            name = line.substr(i + 1, j - i - 1);
        } else {
            std::size_t j = line.find_first_of(" \t", i);
            name = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
        }
        names.push_back(name);
    }
    return names;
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
    if (upperCase(file.extension().string()) == ".CUE") {
        // The cue sheet's data files sit beside it; a name leading elsewhere
        // is refused rather than opened.
        bool tracks = false;
        std::vector<std::string> data = cueFiles(file, tracks);
        if (data.empty() || !tracks) {
            error = name + ": the cue sheet names no " + (data.empty() ? "data file" : "track");
            return nullptr;
        }
        for (const std::string &d : data) {
            fs::path p(d);
            bool outside =
                p.is_absolute() ||
                std::any_of(p.begin(), p.end(), [](const fs::path &c) { return c == ".."; });
            if (outside) {
                error = name + ": the cue sheet names '" + d + "' outside its folder";
                return nullptr;
            }
            if (!fs::is_regular_file(file.parent_path() / p, ec)) {
                error = name + ": the cue sheet names '" + d + "', which is missing";
                return nullptr;
            }
        }
        src.cd = cdio_open_cue(name.c_str());
        if (!src.cd) {
            error = name + ": not a cue sheet libcdio can read";
            return nullptr;
        }
        if (!iso9660_fs_read_superblock(src.cd, ISO_EXTENSION_NONE)) {
            error = name + ": its first track holds no ISO 9660 file system";
            return nullptr;
        }
        lsn_t last = cdio_get_disc_last_lsn(src.cd);
        img->sectors_ = last > 0 ? static_cast<std::uint32_t>(last) : 0;
    } else {
        src.iso = iso9660_open(name.c_str());
        if (!src.iso) {
            error = name + ": not an ISO 9660 disc image";
            return nullptr;
        }
        img->sectors_ = static_cast<std::uint32_t>(fs::file_size(file, ec) / kSector);
    }
    iso9660_pvd_t pvd;
    if (!src.readPvd(pvd)) {
        error = name + ": its primary volume descriptor cannot be read";
        return nullptr;
    }
    if (char *id = iso9660_get_volume_id(&pvd)) {
        img->label_ = upperCase(id);
        std::free(id);
    }
    while (!img->label_.empty() && img->label_.back() == ' ') img->label_.pop_back();
    iso9660_stat_t *root = src.stat("/");
    if (!root) {
        error = name + ": its root directory cannot be read";
        return nullptr;
    }
    img->root_ = entryOf(*root);
    img->root_.isDirectory = true;
    iso9660_stat_free(root);
    return img;
}

std::optional<std::vector<DiscEntry>> DiscImage::readDirectory(const std::string &path,
                                                               const DiscEntry &self) {
    // A directory record that points past the end of the image, or claims
    // more than a directory holds, is not followed.
    std::uint64_t end =
        std::uint64_t(self.lsn) + (std::uint64_t(self.size) + kSector - 1) / kSector;
    if (!self.isDirectory || self.size > kMaxDirectoryBytes || end > sectors_) return std::nullopt;
    // Every record is checked before libcdio walks them.
    std::optional<std::vector<RecordName>> records = recordNames(self);
    if (!records) return std::nullopt;
    CdioList_t *list = source_->readdir(path);
    if (!list) return std::nullopt;
    std::vector<DiscEntry> out;
    for (CdioListNode_t *n = _cdio_list_begin(list); n; n = _cdio_list_node_next(n)) {
        const auto *s = static_cast<const iso9660_stat_t *>(_cdio_list_node_data(n));
        if (!s || !s->filename[0] || std::strcmp(s->filename, ".") == 0 ||
            std::strcmp(s->filename, "..") == 0)
            continue;
        DiscEntry e = entryOf(*s);
        if (s->rr.b3_rock == yep) {
            // libcdio lists a Rock Ridge name in place of the ISO 9660 one;
            // DOS saw the ISO 9660 name, which the record itself holds.
            auto r = std::find_if(records->begin(), records->end(), [&](const RecordName &x) {
                return !x.used && x.extent == e.lsn;
            });
            if (r == records->end()) continue;
            r->used = true;
            e.name = dosName(r->name.c_str());
        }
        if (e.name.empty()) continue;
        // A name seen twice (a file in several extents) is listed once.
        if (std::any_of(out.begin(), out.end(),
                        [&](const DiscEntry &o) { return o.name == e.name; }))
            continue;
        out.push_back(std::move(e));
    }
    iso9660_filelist_free(list);
    std::sort(out.begin(), out.end(),
              [](const DiscEntry &a, const DiscEntry &b) { return a.name < b.name; });
    return out;
}

std::optional<std::vector<DiscImage::RecordName>> DiscImage::recordNames(const DiscEntry &dir) {
    std::vector<RecordName> out;
    const std::uint32_t count = (dir.size + kSector - 1) / kSector;
    std::vector<std::uint8_t> bytes(std::size_t(count) * kSector);
    if (!readSectors(dir.lsn, count, bytes.data())) return std::nullopt;
    // The whole sectors, as libcdio walks them.
    const std::span<const std::uint8_t> data(bytes);
    // Directory record: length (byte 0), extent (bytes 2-5, little-endian),
    // name length (byte 32), name (from byte 33). A record never crosses a
    // sector; a zero length ends the sector's records.
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t len = data[at];
        if (len == 0) {
            at = (at / kSector + 1) * kSector;
            continue;
        }
        if (len < 34 || at % kSector + len > kSector || 33 + std::size_t(data[at + 32]) > len)
            return std::nullopt;
        RecordName r;
        r.extent = std::uint32_t(data[at + 2]) | std::uint32_t(data[at + 3]) << 8 |
                   std::uint32_t(data[at + 4]) << 16 | std::uint32_t(data[at + 5]) << 24;
        r.name.assign(reinterpret_cast<const char *>(data.data() + at + 33), data[at + 32]);
        // The folder itself and its parent are named by the bytes 0 and 1.
        if (r.name.size() != 1 || static_cast<unsigned char>(r.name[0]) > 1)
            out.push_back(std::move(r));
        at += len;
    }
    return out;
}

const std::vector<DiscEntry> *DiscImage::list(const std::vector<std::string> &dir) {
    if (dir.size() > kMaxDepth) return nullptr;
    const std::string key = dirKey(dir);
    if (auto it = dirs_.find(key); it != dirs_.end())
        return it->second.entries ? &*it->second.entries : nullptr;
    Listing listing;
    if (dir.empty()) {
        listing.raw = "/";
        listing.entries = readDirectory(listing.raw, root_);
    } else {
        const std::vector<std::string> parent(dir.begin(), dir.end() - 1);
        const std::string want = upperCase(dir.back());
        if (const std::vector<DiscEntry> *up = list(parent)) {
            for (const DiscEntry &e : *up) {
                if (e.name != want) continue;
                // libcdio walks a path by the names as recorded.
                listing.raw = dirs_[dirKey(parent)].raw + e.raw + "/";
                if (e.isDirectory) listing.entries = readDirectory(listing.raw, e);
                break;
            }
        }
    }
    Listing &stored = dirs_[key] = std::move(listing);
    return stored.entries ? &*stored.entries : nullptr;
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
        return iso9660_iso_seek_read(source_->iso, out, static_cast<lsn_t>(lsn), count) ==
               static_cast<long>(count) * kSector;
    return cdio_read_data_sectors(source_->cd, out, static_cast<lsn_t>(lsn), kSector, count) ==
           DRIVER_OP_SUCCESS;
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
