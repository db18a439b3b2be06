// A CD-ROM image as a DOS drive reads it: an ISO 9660 `.iso` file or a raw
// `.bin` image with its `.cue` sheet (2352-byte sectors, mode 1 or mode 2
// form 1), read through libcdio's ISO 9660 library.
//
// Names are the ISO 9660 ones (no Joliet, no Rock Ridge), upper case,
// without the ";1" version suffix. Directories are listed once and kept: an
// image does not change. A directory whose extent lies past the end of the
// image, or is too large to be one, is refused; file data past the end of a
// cut-short image fails to read, which the DOS layer turns into "Read Fault".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vpc {

struct DiscEntry {
    std::string name;  // "START.SHT", "TORVA1"
    std::string raw;   // as recorded: "START.SHT;1"
    bool isDirectory = false;
    std::uint32_t lsn = 0;   // first sector of the extent
    std::uint32_t size = 0;  // bytes
    std::uint16_t time = 0;  // DOS packed time and date
    std::uint16_t date = 0;
};

class DiscImage {
  public:
    // Opens `file` (a `.cue` sheet, else an ISO 9660 image). On failure
    // returns nothing and sets `error` to a sentence naming the file and the
    // cause.
    static std::unique_ptr<DiscImage> open(const std::filesystem::path &file, std::string &error);
    ~DiscImage();
    DiscImage(const DiscImage &) = delete;
    DiscImage &operator=(const DiscImage &) = delete;

    const std::filesystem::path &file() const { return file_; }
    // The volume identifier of the primary volume descriptor, trailing
    // blanks removed.
    const std::string &label() const { return label_; }

    // The entries of the directory named by `dir` (upper-case components
    // from the root), sorted by name; nothing when it is not a readable
    // directory.
    const std::vector<DiscEntry> *list(const std::vector<std::string> &dir);
    // The entry `path` names (case-insensitive), or nothing.
    std::optional<DiscEntry> find(const std::vector<std::string> &path);
    // Reads up to `count` bytes of `file` from `offset` (clipped to its
    // size) into `out`; false when a sector cannot be read.
    bool read(const DiscEntry &file, std::uint32_t offset, void *out, std::size_t count,
              std::size_t &done);

    struct Source;  // the libcdio handle behind the image

  private:
    DiscImage() = default;
    bool readSectors(std::uint32_t lsn, std::uint32_t count, std::uint8_t *out);
    // The names and extents of a directory's records, as recorded; none when
    // its sectors cannot be read or a record runs past its own length or its
    // sector (libcdio would read past its buffer on such a record).
    struct RecordName {
        std::uint32_t extent = 0;
        std::string name;
        bool used = false;
    };
    std::optional<std::vector<RecordName>> recordNames(const DiscEntry &dir);
    std::optional<std::vector<DiscEntry>> readDirectory(const std::string &path,
                                                        const DiscEntry &self);

    std::filesystem::path file_;
    std::string label_;
    std::unique_ptr<Source> source_;
    std::uint32_t sectors_ = 0;  // sectors the image holds
    DiscEntry root_;
    struct Listing {
        std::string raw;  // the path as recorded, for libcdio
        std::optional<std::vector<DiscEntry>> entries;
    };
    std::map<std::string, Listing> dirs_;  // by upper-case path, "/A/B/"
};

// True when `file` names what DiscImage opens by its name: an `.iso` or a
// `.cue` file (any case).
bool isDiscImageName(const std::filesystem::path &file);

}  // namespace vpc
