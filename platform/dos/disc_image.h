// SPDX-License-Identifier: GPL-3.0-or-later
// A CD-ROM image as a DOS drive reads it: an ISO 9660 `.iso` file (opened
// through libcdio) or the data track of a `.cue` sheet (2048-, 2336- or
// 2352-byte sectors, mode 1 or mode 2 form 1), read from the file the sheet
// names.
//
// The volume descriptor and every directory are read here, from the extent
// their record gives, never by a path through a library that might choose
// another record (a Rock Ridge name) or trust a record's lengths. Names are
// the ISO 9660 ones (no Joliet, no Rock Ridge), upper case, without the ";1"
// version suffix; a name no DOS path can spell ("A/B", "X\Y", "A*") is not
// listed. Directories are listed once and kept: an image does not change. A
// directory whose extent lies past the end of the image, or is too large to
// be one, is refused; file data past the end of a cut-short image fails to
// read, which the DOS layer turns into "Read Fault".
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
    // The sectors of 2048 bytes the image holds, and those its volume
    // descriptor says the volume has (more when the image was cut short).
    std::uint32_t sectors() const { return sectors_; }
    std::uint32_t volumeSectors() const { return volumeSectors_; }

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

    struct Source;  // where the sectors come from

  private:
    DiscImage() = default;
    bool readSectors(std::uint32_t lsn, std::uint32_t count, std::uint8_t *out);
    // Reads the primary volume descriptor: label, volume size and root.
    bool readVolumeDescriptor();
    // The entries of the directory whose record is `self`, read from its
    // extent; none when its sectors cannot be read or a record runs past
    // its own length or its sector.
    std::optional<std::vector<DiscEntry>> readDirectory(const DiscEntry &self);

    std::filesystem::path file_;
    std::string label_;
    std::unique_ptr<Source> source_;
    std::uint32_t sectors_ = 0;        // sectors the image holds
    std::uint32_t volumeSectors_ = 0;  // sectors the volume claims
    DiscEntry root_;
    // By upper-case path, "/A/B/"; nothing for one that is no readable folder.
    std::map<std::string, std::optional<std::vector<DiscEntry>>> dirs_;
};

// True when `file` names what DiscImage opens by its name: an `.iso` or a
// `.cue` file (any case).
bool isDiscImageName(const std::filesystem::path &file);

}  // namespace vpc
