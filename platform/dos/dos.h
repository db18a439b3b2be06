// SPDX-License-Identifier: GPL-3.0-or-later
// DOS on the virtual PC: drives mapped to host folders, file handles,
// directory search, the current drive and directory, memory in paragraphs and
// the critical-error hook (INT 24h).
//
// Every call returns a DOS error code (0 = success) as INT 21h does with the
// carry flag. A DOS path is resolved case-insensitively inside its drive's
// host folder; a path that would leave that folder (".." above the root,
// UNC names, device names, a link pointing outside) is refused as a missing
// file. Host read errors, injected faults and a drive whose folder is missing
// raise the critical error DOS would raise ("Read Fault", "Drive Not Ready");
// the handler decides between retry, fail and abort.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/cd_timing.h"
#include "platform/dos/disc_image.h"
#include "platform/dos/dos_errors.h"
#include "platform/machine/device.h"

namespace vpc {

class Machine;

// File attributes.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// Open modes (AL of function 3Dh, low bits).
inline constexpr std::uint8_t kOpenRead = 0;
inline constexpr std::uint8_t kOpenWrite = 1;
inline constexpr std::uint8_t kOpenReadWrite = 2;

inline constexpr int kMaxHandles = 20;      // a process's job file table
inline constexpr int kFirstFileHandle = 5;  // 0..4: stdin, stdout, stderr, aux, prn

// The DOS find record (disk transfer area of functions 4Eh/4Fh).
struct FindRecord {
    std::uint8_t attrib = 0;
    std::uint16_t time = 0;  // DOS packed time and date
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    char name[13] = {};  // 8.3, upper case, NUL-terminated
    // Search state, private to DOS.
    std::uint32_t searchId = 0;
};

// The critical-error handler: errval (low byte: the error code), ax (bit 15:
// not a disk error; low byte: drive number, 0 = A), bp and si (device header,
// 0 here). Returns what to do.
using CriticalHandler = std::function<CriticalAction(std::uint16_t errval, std::uint16_t ax,
                                                     std::uint16_t bp, std::uint16_t si)>;

class Dos : public Device {
  public:
    explicit Dos(Machine &m);
    ~Dos() override;

    // --- Drives -------------------------------------------------------------
    // Maps a drive letter to host folders (a disc set: the first is in the
    // drive). An empty label means the drive has no volume label. A disc
    // that is an `.iso` or `.cue` file is a CD-ROM image: read-only, with
    // the volume label of its primary volume descriptor. An image that
    // cannot be read makes its disc "not ready" while it is in the drive.
    // A disc set and a drive the machine has as a CD-ROM drive are
    // read-only; any other drive is writable (setReadOnly changes that).
    // With `labelsBlankImages`, an image whose own label is blank shows
    // `label` too (the label was chosen for the set, not made from a name).
    void mount(char letter, std::vector<std::filesystem::path> folders, std::string label,
               bool labelsBlankImages = false);
    // Why disc `index` of the drive cannot be read (empty when it can, or
    // when it is a folder).
    std::string discError(char letter, std::size_t index);
    // A read-only drive refuses every create, write, delete, rename and
    // directory creation or removal with "Access denied", as a CD-ROM does.
    // A disc image in the drive is read-only whatever is set here.
    void setReadOnly(char letter, bool readOnly);
    bool readOnly(char letter) const;
    void unmount(char letter);
    bool mounted(char letter) const;
    // Puts disc `index` of the drive's set in the drive.
    bool changeDisc(char letter, std::size_t index);
    // Whether disc `index` of the drive's set holds the file `path` (from the
    // drive's root, "TORVA1\TITLE.SHT"), asked without changing the disc in
    // the drive or its current directory. A disc that cannot be read holds
    // nothing.
    bool discHoldsFile(char letter, std::size_t index, std::string_view path);
    // The index of the disc in the drive (0 when the drive is not a disc set).
    std::size_t currentDisc(char letter) const;
    // How many discs the drive's set holds (0 when the drive is not mapped).
    std::size_t discCount(char letter) const;
    std::string volumeLabel(char letter) const;
    // The host folder a drive stands for now, empty when not mapped.
    std::filesystem::path driveFolder(char letter) const;
    // The host file a DOS path names (existing or not), or nothing when the
    // path is refused or its directory does not exist. For tools and tests.
    std::optional<std::filesystem::path> hostPath(std::string_view dosPath);
    // True when two DOS paths name one existing host file, however spelt
    // (another drive on the same folder, "..", a link): same device and inode.
    bool sameFile(std::string_view a, std::string_view b);

    // --- Fault injection ----------------------------------------------------
    // The next `count` reads from files on the drive fail with a read fault.
    void injectReadFaults(char letter, int count);
    int pendingReadFaults(char letter) const;
    // Limits the bytes that can still be written to the drive (nothing: no limit).
    void setFreeSpace(char letter, std::optional<std::uint64_t> bytes);
    // A drive that is not ready (its disc taken out) raises "Drive Not Ready".
    void setDriveReady(char letter, bool ready);

    // --- Critical errors ----------------------------------------------------
    void setCriticalHandler(CriticalHandler h) { handler_ = std::move(h); }
    // Raises a critical error and returns the handler's answer (Fail when no
    // handler is installed). Abort ends the program (deferred while inside a
    // C-runtime stream call, see takePendingAbort).
    CriticalAction raiseCritical(std::uint16_t code, char drive, bool writing);
    // The C-runtime layer brackets its host stream callbacks with these: an
    // abort chosen meanwhile is remembered and carried out once the stream
    // call is back in C++ code.
    void enterStreamCall() { ++streamDepth_; }
    void leaveStreamCall() { --streamDepth_; }
    // Carries out a pending abort, and spends the time of the CD-ROM reads
    // made inside the stream call.
    void finishPendingAbort();
    // The DOS error code of the C runtime's last failed call on this machine.
    std::uint16_t crtError() const { return crtError_; }
    void setCrtError(std::uint16_t e) { crtError_ = e; }

    // --- Files (functions 3Ch..42h, 5Bh) -----------------------------------
    std::uint16_t open(std::string_view path, std::uint8_t mode, std::uint16_t &handle);
    std::uint16_t create(std::string_view path, std::uint8_t attrib, std::uint16_t &handle);
    std::uint16_t createNew(std::string_view path, std::uint16_t &handle);
    // Creates the temporary file of a replacing write as a file of its own:
    // what is at the name (a file left behind, a link) is removed first and
    // never written through.
    std::uint16_t createTemporary(std::string_view path, std::uint16_t &handle);
    std::uint16_t read(std::uint16_t handle, void *buffer, std::size_t count, std::size_t &done);
    std::uint16_t write(std::uint16_t handle, const void *buffer, std::size_t count,
                        std::size_t &done);
    // origin 0 start, 1 current, 2 end. A position before the start is refused.
    std::uint16_t seek(std::uint16_t handle, std::int32_t offset, int origin,
                       std::uint32_t &position);
    std::uint16_t close(std::uint16_t handle);
    // The full DOS path of the last file an open could not find ("" when none),
    // for the host to name when a program ends for want of it.
    const std::string &lastMissingFile() const { return lastMissing_; }
    // How many opens could not find their file so far.
    std::uint64_t missingFiles() const { return missingFiles_; }
    // Another disc of the drive's set that holds the file of a rooted DOS
    // path (as lastMissingFile() names it), looked up without touching the
    // drive or its timing.
    std::optional<std::size_t> discHolding(char letter, std::string_view dosPath);
    std::uint16_t fileLength(std::uint16_t handle, std::uint32_t &length);
    int openHandles() const;
    // Closes every file handle, as DOS does when a program ends.
    void closeAllFiles();

    // --- Directories (39h, 3Ah, 3Bh, 41h, 43h, 47h, 4Eh, 4Fh, 56h, 0Eh, 19h) --
    std::uint16_t findFirst(std::string_view pattern, std::uint8_t attrib, FindRecord &rec);
    std::uint16_t findNext(FindRecord &rec);
    std::uint16_t mkdir(std::string_view path);
    std::uint16_t rmdir(std::string_view path);
    std::uint16_t chdir(std::string_view path);
    std::uint16_t remove(std::string_view path);
    std::uint16_t rename(std::string_view from, std::string_view to);
    // Renames over an existing file in one step (the host's atomic rename);
    // used to put a file written under a temporary name in place.
    std::uint16_t replace(std::string_view from, std::string_view to);
    std::uint16_t attributes(std::string_view path, std::uint8_t &attrib);
    char currentDrive() const { return currentDrive_; }
    std::uint16_t setCurrentDrive(char letter);
    // The current directory of a drive without drive and leading backslash
    // ("" at the root), as function 47h gives it.
    std::uint16_t currentDirectory(char letter, std::string &dir) const;

    // --- System -------------------------------------------------------------
    // Function 30h: AL = major, AH = minor.
    std::uint16_t version() const;

    // --- Memory (48h, 49h, 4Ah) ----------------------------------------------
    std::uint16_t allocate(std::uint16_t paragraphs, std::uint16_t &segment,
                           std::uint16_t &largest);
    std::uint16_t release(std::uint16_t segment);
    std::uint16_t resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t &largest);
    std::uint16_t largestFree() const;

  private:
    struct Drive {
        std::vector<std::filesystem::path> folders;
        // Per disc: the image once opened (folders: none), and why it
        // could not be opened.
        std::vector<std::shared_ptr<DiscImage>> images;
        std::vector<std::string> imageErrors;
        std::size_t disc = 0;
        std::string label;
        bool labelsBlankImages = false;
        std::string cwd;  // components joined by '\', no leading backslash
        int readFaults = 0;
        std::optional<std::uint64_t> freeSpace;
        bool ready = true;
        bool readOnly = false;
        CdHead head;  // a CD-ROM drive's position, for the cost of its reads
    };
    struct OpenFile {
        int fd = -1;
        char drive = 0;
        std::uint8_t mode = 0;
        // A file on a disc image: the image, its entry and the position.
        std::shared_ptr<DiscImage> image;
        DiscEntry entry;
        std::uint32_t pos = 0;
        bool used() const { return fd >= 0 || image; }
        std::uint64_t serial = 0;  // tells one open from another
    };
    struct Search {
        std::vector<FindRecord> matches;
        std::size_t next = 0;
    };
    struct Resolved {
        char drive = 0;
        std::filesystem::path host;  // the file itself (may not exist)
        bool exists = false;
        bool isDirectory = false;
        bool root = false;
        // On a disc image: the image, the path's components and its entry.
        DiscImage *image = nullptr;
        std::vector<std::string> parts;
        DiscEntry entry;
    };

    Drive *drive(char letter);
    const Drive *drive(char letter) const;
    // The image of the disc in the drive, opening it if need be; nothing
    // for a folder, or an image that cannot be read.
    DiscImage *discImage(Drive &d);
    static bool isImageDisc(const Drive &d, std::size_t index);
    // Waits for the drive to be ready, raising "Drive Not Ready" as needed.
    // 0, or the error to return.
    std::uint16_t awaitReady(char letter, bool writing);
    std::uint16_t resolve(std::string_view path, Resolved &out, bool writing);
    std::uint16_t resolveOnImage(DiscImage &img, char letter, const std::vector<std::string> &parts,
                                 Resolved &out, bool writing);
    static OpenFile hostFile(int fd, char letter, std::uint8_t mode);
    std::uint16_t newHandle(OpenFile file, std::uint16_t &handle);
    std::uint16_t createFile(std::string_view path, bool mustBeNew, std::uint16_t &handle);
    // Spends the virtual time a read of `bytes` at `offset` takes when the
    // file is on a CD-ROM drive.
    void spendCdRead(OpenFile &f, Drive &d, std::int64_t offset, std::size_t bytes);
    // A CD-ROM drive with a read speed set: its reads take virtual time.
    bool cdReadsCostTime(char letter) const;

    Machine &machine_;
    std::map<char, Drive> drives_;
    char currentDrive_ = 'C';
    std::vector<OpenFile> handles_;
    std::map<std::uint32_t, Search> searches_;
    std::uint32_t nextSearch_ = 1;
    CriticalHandler handler_;
    int streamDepth_ = 0;
    bool pendingAbort_ = false;
    std::string lastMissing_;
    std::uint64_t missingFiles_ = 0;
    std::uint64_t nextSerial_ = 1;
    Nanos pendingCdTime_ = 0;  // CD-ROM reads made inside a stream call
    std::uint16_t crtError_ = 0;
};

// The DOS of the current machine.
Dos &dos();

}  // namespace vpc
