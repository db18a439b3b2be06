// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/dos/dos_crt.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"

namespace fs = std::filesystem;

namespace vpc {
namespace {

constexpr std::size_t kMaxSearches = 64;  // searches never finished are dropped, oldest first
constexpr std::size_t kLabelLength = 11;

// The entry of `dir` whose name equals `name` without regard to case; an
// exact (upper-case) match wins over others.
std::optional<fs::path> findEntry(const fs::path &dir, const std::string &name) {
    std::error_code ec;
    fs::path exact = dir / name;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::optional<fs::path> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (equalsNoCase(n, name) && (!found || n < found->filename().string())) found = it->path();
    }
    return found;
}

bool isInside(const fs::path &root, const fs::path &p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(root, ec);
    if (ec) return false;
    fs::path c = fs::weakly_canonical(p, ec);
    if (ec) return false;
    auto rs = r.native(), cs = c.native();
    if (cs.size() < rs.size() || cs.compare(0, rs.size(), rs) != 0) return false;
    return cs.size() == rs.size() || cs[rs.size()] == '/' || rs.back() == '/';
}

void dosTimeOf(const fs::path &p, std::uint16_t &time, std::uint16_t &date) {
    struct stat st {};
    time = date = 0;
    if (::stat(p.c_str(), &st) != 0) return;
    std::tm tm{};
    std::time_t t = st.st_mtime;
    if (!localtime_r(&t, &tm)) return;
    int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

void setName(FindRecord &r, const std::string &name) {
    std::size_t n = std::min(name.size(), sizeof r.name - 1);
    std::copy_n(name.begin(), n, r.name);
    r.name[n] = 0;
}

std::vector<std::string> splitCwd(const std::string &cwd) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < cwd.size()) {
        std::size_t j = cwd.find('\\', i);
        if (j == std::string::npos) j = cwd.size();
        if (j > i) parts.push_back(cwd.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

}  // namespace

Dos::Dos(Machine &m) : machine_(m), handles_(kMaxHandles) {}
Dos::~Dos() {
    detachStreams(this);
    for (auto &h : handles_)
        if (h.fd >= 0) ::close(h.fd);
}

Dos &dos() {
    return pc().device<Dos>();
}

// --- Drives ------------------------------------------------------------------

void Dos::mount(char letter, std::vector<fs::path> folders, std::string label,
                bool labelsBlankImages) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    Drive d;
    for (auto &f : folders) {
        std::error_code ec;
        fs::path a = fs::absolute(f, ec);
        d.folders.push_back(ec ? f : a);
    }
    if (label.size() > kLabelLength) label.resize(kLabelLength);
    d.label = std::move(label);
    d.labelsBlankImages = labelsBlankImages;
    d.images.resize(d.folders.size());
    d.imageErrors.resize(d.folders.size());
    for (std::size_t i = 0; i < d.folders.size(); ++i) {
        if (!isImageDisc(d, i)) continue;
        std::string error;
        d.images[i] = DiscImage::open(d.folders[i], error);
        d.imageErrors[i] = error;
    }
    const MachineProfile &p = machine_.profile();
    const bool cdrom =
        letter >= p.cdromFirst && static_cast<unsigned>(letter - p.cdromFirst) < p.cdromCount;
    d.readOnly = cdrom || d.folders.size() > 1;
    drives_[letter] = std::move(d);
}

void Dos::setReadOnly(char letter, bool readOnly) {
    if (Drive *d = drive(letter)) d->readOnly = readOnly;
}
bool Dos::readOnly(char letter) const {
    const Drive *d = drive(letter);
    return d && (d->readOnly || isImageDisc(*d, d->disc));  // an image never takes writes
}

bool Dos::isImageDisc(const Drive &d, std::size_t index) {
    if (index >= d.folders.size()) return false;
    if (d.images[index]) return true;
    std::error_code ec;
    return isDiscImageName(d.folders[index]) && !fs::is_directory(d.folders[index], ec);
}

DiscImage *Dos::discImage(Drive &d) {
    if (!isImageDisc(d, d.disc)) return nullptr;
    if (!d.images[d.disc]) {
        // An image that could not be read is tried again: the user may have
        // put the file back.
        std::string error;
        d.images[d.disc] = DiscImage::open(d.folders[d.disc], error);
        d.imageErrors[d.disc] = error;
    }
    return d.images[d.disc].get();
}

std::string Dos::discError(char letter, std::size_t index) {
    Drive *d = drive(letter);
    if (!d || index >= d->folders.size() || !isImageDisc(*d, index)) return {};
    return d->imageErrors[index];
}

void Dos::unmount(char letter) {
    drives_.erase(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}
bool Dos::mounted(char letter) const {
    return drive(letter) != nullptr;
}

Dos::Drive *Dos::drive(char letter) {
    auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return it == drives_.end() ? nullptr : &it->second;
}
const Dos::Drive *Dos::drive(char letter) const {
    auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return it == drives_.end() ? nullptr : &it->second;
}

bool Dos::changeDisc(char letter, std::size_t index) {
    Drive *d = drive(letter);
    if (!d || index >= d->folders.size()) return false;
    d->disc = index;
    d->cwd.clear();
    return true;
}

std::optional<std::size_t> Dos::discHolding(char letter, std::string_view dosPath) {
    Drive *d = drive(letter);
    DosPath p;
    if (!d || d->folders.size() < 2 || !parseDosPath(dosPath, letter, p) || !p.rooted ||
        p.parts.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < d->folders.size(); ++i) {
        if (i == d->disc) continue;
        if (isImageDisc(*d, i)) {
            if (!d->images[i]) d->images[i] = DiscImage::open(d->folders[i], d->imageErrors[i]);
            if (d->images[i] && d->images[i]->find(p.parts)) return i;
            continue;
        }
        fs::path cur = d->folders[i];
        bool found = true;
        for (const std::string &part : p.parts) {
            const auto e = findEntry(cur, part);
            if (!e) {
                found = false;
                break;
            }
            cur = *e;
        }
        if (found && isInside(d->folders[i], cur)) return i;
    }
    return std::nullopt;
}

bool Dos::discHoldsFile(char letter, std::size_t index, std::string_view path) {
    Drive *d = drive(letter);
    if (!d || !d->ready || index >= d->folders.size() || !discError(letter, index).empty())
        return false;
    const std::size_t disc = d->disc;
    const std::string cwd = d->cwd;
    d->disc = index;
    d->cwd.clear();
    Resolved r;
    const std::string full = std::string(1, letter) + ":\\" + std::string(path);
    const bool found = resolve(full, r, false) == 0 && r.exists && !r.isDirectory;
    d = drive(letter);
    d->disc = disc;
    d->cwd = cwd;
    return found;
}

std::size_t Dos::currentDisc(char letter) const {
    const Drive *d = drive(letter);
    return d ? d->disc : 0;
}

std::size_t Dos::discCount(char letter) const {
    const Drive *d = drive(letter);
    return d ? d->folders.size() : 0;
}

std::string Dos::volumeLabel(char letter) const {
    const Drive *d = drive(letter);
    if (!d) return {};
    if (d->disc < d->images.size() && d->images[d->disc]) {
        std::string label = d->images[d->disc]->label();
        if (label.empty() && d->labelsBlankImages) return d->label;
        if (label.size() > kLabelLength) label.resize(kLabelLength);
        return label;
    }
    return d->label;
}

fs::path Dos::driveFolder(char letter) const {
    const Drive *d = drive(letter);
    return d && !d->folders.empty() ? d->folders[d->disc] : fs::path();
}

std::optional<fs::path> Dos::hostPath(std::string_view dosPath) {
    Resolved r;
    CriticalHandler saved = std::move(handler_);
    handler_ = nullptr;  // a lookup for tools never asks the user anything
    std::uint16_t err = resolve(dosPath, r, false);
    handler_ = std::move(saved);
    if (err || r.image) return std::nullopt;  // a file on an image has no host file
    return r.host;
}

bool Dos::sameFile(std::string_view a, std::string_view b) {
    const auto pa = hostPath(a), pb = hostPath(b);
    if (!pa || !pb) return false;
    struct stat sa {
    }, sb{};
    if (::stat(pa->c_str(), &sa) != 0 || ::stat(pb->c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void Dos::injectReadFaults(char letter, int count) {
    if (Drive *d = drive(letter)) d->readFaults = count;
}
int Dos::pendingReadFaults(char letter) const {
    const Drive *d = drive(letter);
    return d ? d->readFaults : 0;
}
void Dos::setFreeSpace(char letter, std::optional<std::uint64_t> bytes) {
    if (Drive *d = drive(letter)) d->freeSpace = bytes;
}
void Dos::setDriveReady(char letter, bool ready) {
    if (Drive *d = drive(letter)) d->ready = ready;
}

// --- Critical errors -----------------------------------------------------------

CriticalAction Dos::raiseCritical(std::uint16_t code, char letter, bool writing) {
    if (!handler_) return CriticalAction::Fail;
    auto driveNo =
        static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(letter)) - 'A');
    std::uint16_t ax =
        static_cast<std::uint16_t>((driveNo & 0xFF) | (writing ? kCritWriting : 0) |
                                   kCritFailAllowed | kCritRetryAllowed | kCritIgnoreAllowed);
    CriticalAction a = handler_(code, ax, 0, 0);
    if (a == CriticalAction::Abort) {
        markFatalEnd();
        if (streamDepth_ > 0) {
            pendingAbort_ = true;
        } else {
            exitProgram(0);
        }
    }
    return a;
}

void Dos::finishPendingAbort() {
    if (streamDepth_ == 0 && pendingCdTime_ > 0) {
        const Nanos cost = pendingCdTime_;
        pendingCdTime_ = 0;
        machine_.advance(cost);
    }
    if (pendingAbort_ && streamDepth_ == 0) {
        pendingAbort_ = false;
        exitProgram(0);
    }
}

std::uint16_t Dos::awaitReady(char letter, bool writing) {
    for (;;) {
        Drive *d = drive(letter);
        if (!d) return doserr::kPathNotFound;
        fs::path folder = d->folders.empty() ? fs::path() : d->folders[d->disc];
        std::error_code ec;
        if (isImageDisc(*d, d->disc)) {
            if (d->ready && discImage(*d)) return 0;
        } else if (d->ready && !folder.empty() && fs::is_directory(folder, ec) &&
                   ::access(folder.c_str(), R_OK | X_OK) == 0) {
            return 0;
        }
        if (raiseCritical(criterr::kDriveNotReady, letter, writing) != CriticalAction::Retry)
            return doserr::kDriveNotReady;
        machine_.idle();  // a drive being retried takes its time
    }
}

std::uint16_t Dos::resolve(std::string_view path, Resolved &out, bool writing) {
    DosPath p;
    if (!parseDosPath(path, currentDrive_, p)) return doserr::kFileNotFound;
    Drive *d = drive(p.drive);
    if (!d) return doserr::kPathNotFound;
    if (std::uint16_t e = awaitReady(p.drive, writing)) return e;
    d = drive(p.drive);
    if (writing && d->readOnly) return doserr::kAccessDenied;
    // Each component as DOS makes it and as it was typed: a host entry of the
    // typed name is found first (files of the host with longer names), then
    // the DOS name, which is also the name a new file gets.
    struct Part {
        std::string name, given;
    };
    std::vector<Part> parts;
    if (!p.rooted)
        for (auto &c : splitCwd(d->cwd)) parts.push_back({c, c});
    for (std::size_t i = 0; i < p.parts.size(); ++i) {
        if (p.parts[i] == "..") {
            if (parts.empty()) return doserr::kFileNotFound;  // above the drive's root
            parts.pop_back();
        } else {
            parts.push_back({p.parts[i], p.given[i]});
        }
    }
    if (d->images[d->disc]) {
        // An image holds DOS names only.
        std::vector<std::string> names;
        for (const Part &part : parts) names.push_back(part.name);
        return resolveOnImage(*d->images[d->disc], p.drive, names, out, writing);
    }
    auto lookUp = [](const fs::path &dir, const Part &part) {
        std::optional<fs::path> e;
        if (part.given != part.name) e = findEntry(dir, part.given);
        if (!e && !part.name.empty()) e = findEntry(dir, part.name);
        return e;
    };
    const fs::path &root = d->folders[d->disc];
    out = {};
    out.drive = p.drive;
    fs::path cur = root;
    std::error_code ec;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto e = lookUp(cur, parts[i]);
        if (!e || !fs::is_directory(*e, ec)) return doserr::kPathNotFound;
        cur = *e;
    }
    if (parts.empty()) {
        out.host = root;
        out.exists = out.isDirectory = out.root = true;
        return 0;
    }
    if (!isInside(root, cur)) return doserr::kFileNotFound;
    if (auto e = lookUp(cur, parts.back())) {
        out.host = *e;
        out.exists = fs::exists(*e, ec);
        if (!out.exists) return doserr::kFileNotFound;  // a dangling link
        out.isDirectory = fs::is_directory(*e, ec);
        if (!isInside(root, *e)) return doserr::kFileNotFound;
    } else if (parts.back().name.empty()) {
        return doserr::kPathNotFound;  // a name DOS cannot make ("A.B.C")
    } else {
        out.host = cur / parts.back().name;
    }
    return 0;
}

std::uint16_t Dos::resolveOnImage(DiscImage &img, char letter,
                                  const std::vector<std::string> &parts, Resolved &out,
                                  bool writing) {
    out = {};
    out.drive = letter;
    out.image = &img;
    out.parts = parts;
    // A CD-ROM takes no writes.
    if (writing) return doserr::kAccessDenied;
    if (parts.empty()) {
        out.exists = out.isDirectory = out.root = true;
        out.entry = *img.find({});
        return 0;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto e = img.find(std::vector<std::string>(parts.begin(), parts.begin() + i + 1));
        if (!e || !e->isDirectory) return doserr::kPathNotFound;
    }
    // A folder whose records cannot be read holds nothing to find.
    if (!img.list(std::vector<std::string>(parts.begin(), parts.end() - 1)))
        return doserr::kPathNotFound;
    if (auto e = img.find(parts)) {
        out.exists = true;
        out.isDirectory = e->isDirectory;
        out.entry = *e;
    }
    return 0;
}

// --- Files ---------------------------------------------------------------------

Dos::OpenFile Dos::hostFile(int fd, char letter, std::uint8_t mode) {
    OpenFile f;
    f.fd = fd;
    f.drive = letter;
    f.mode = mode;
    return f;
}

std::uint16_t Dos::newHandle(OpenFile file, std::uint16_t &handle) {
    for (int h = kFirstFileHandle; h < kMaxHandles; ++h) {
        if (!handles_[h].used()) {
            file.serial = nextSerial_++;
            handles_[h] = std::move(file);
            handle = static_cast<std::uint16_t>(h);
            return 0;
        }
    }
    if (file.fd >= 0) ::close(file.fd);
    return doserr::kTooManyOpenFiles;
}

std::uint16_t Dos::open(std::string_view path, std::uint8_t mode, std::uint16_t &handle) {
    handle = 0;
    mode &= 3;
    if (mode > kOpenReadWrite) return doserr::kInvalidAccess;
    Resolved r;
    std::uint16_t e = resolve(path, r, mode != kOpenRead);
    if (!e && !r.exists) e = doserr::kFileNotFound;
    if (e == doserr::kFileNotFound || e == doserr::kPathNotFound) {
        DosPath p;
        if (parseDosPath(path, currentDrive_, p)) {
            std::string cwd;
            if (!p.rooted) currentDirectory(p.drive, cwd);
            ++missingFiles_;
            lastMissing_ = std::string(1, p.drive) + ":\\" + cwd + (cwd.empty() ? "" : "\\");
            for (std::size_t i = 0; i < p.parts.size(); ++i)
                lastMissing_ += (i ? "\\" : "") + p.parts[i];
        }
    }
    if (e) return e;
    if (r.isDirectory) return doserr::kAccessDenied;
    if (r.image) {
        OpenFile f;
        f.drive = r.drive;
        f.mode = mode;
        f.image = drive(r.drive)->images[drive(r.drive)->disc];
        f.entry = r.entry;
        return newHandle(std::move(f), handle);
    }
    int flags = mode == kOpenRead ? O_RDONLY : mode == kOpenWrite ? O_WRONLY : O_RDWR;
    int fd = ::open(r.host.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? doserr::kFileNotFound : doserr::kAccessDenied;
    return newHandle(hostFile(fd, r.drive, mode), handle);
}

std::uint16_t Dos::createFile(std::string_view path, bool mustBeNew, std::uint16_t &handle) {
    handle = 0;
    Resolved r;
    if (std::uint16_t e = resolve(path, r, true)) return e;
    if (r.exists && mustBeNew) return doserr::kFileExists;
    if (r.isDirectory) return doserr::kAccessDenied;
    int fd = ::open(r.host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return doserr::kAccessDenied;
    return newHandle(hostFile(fd, r.drive, kOpenReadWrite), handle);
}

std::uint16_t Dos::createTemporary(std::string_view path, std::uint16_t &handle) {
    handle = 0;
    Resolved r;
    if (std::uint16_t e = resolve(path, r, true)) return e;
    if (r.isDirectory) return doserr::kAccessDenied;
    if (r.exists && ::unlink(r.host.c_str()) != 0) return doserr::kAccessDenied;
    int fd = ::open(r.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return doserr::kAccessDenied;
    return newHandle(hostFile(fd, r.drive, kOpenReadWrite), handle);
}

std::uint16_t Dos::create(std::string_view path, std::uint8_t, std::uint16_t &handle) {
    return createFile(path, false, handle);
}
std::uint16_t Dos::createNew(std::string_view path, std::uint16_t &handle) {
    return createFile(path, true, handle);
}

std::uint16_t Dos::read(std::uint16_t handle, void *buffer, std::size_t count, std::size_t &done) {
    done = 0;
    if (handle >= kMaxHandles) return doserr::kInvalidHandle;
    if (handle < kFirstFileHandle) return handle == 0 ? 0 : doserr::kAccessDenied;
    OpenFile &f = handles_[handle];
    if (!f.used()) return doserr::kInvalidHandle;
    if (f.mode == kOpenWrite) return doserr::kAccessDenied;
    // A read into emulated memory stays inside the block it starts in: past
    // it lie other blocks and, past the end of memory, the host's own.
    if (auto room = machine_.memory().room(buffer); room && count > *room)
        return doserr::kArenaDamaged;
    auto *out = static_cast<std::uint8_t *>(buffer);
    for (;;) {
        // The file's folder was found when it was opened, so a read asks
        // only whether the drive is ready; the host folder checks of
        // awaitReady would cost more than the read itself.
        Drive *d = drive(f.drive);
        if (!d || !d->ready) {
            if (std::uint16_t e = awaitReady(f.drive, false)) return e;
            d = drive(f.drive);
        }
        bool fault = false;
        if (d->readFaults > 0) {
            --d->readFaults;
            fault = true;
        } else if (f.image) {
            // Sectors past the end of a cut-short image fail to read.
            std::size_t got = 0;
            const std::uint32_t at = f.pos;
            if (f.image->read(f.entry, f.pos, out, count, got)) {
                f.pos += static_cast<std::uint32_t>(got);
                done = got;
                spendCdRead(f, *d, at, got);
                return 0;
            }
            fault = true;
        } else {
            // Only a drive whose reads cost time needs to know where they start.
            const bool timed = cdReadsCostTime(f.drive);
            const off_t at = timed ? ::lseek(f.fd, 0, SEEK_CUR) : 0;
            std::size_t got = 0;
            while (got < count) {
                ssize_t n = ::read(f.fd, out + got, count - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    fault = true;
                    break;
                }
                if (n == 0) break;
                got += static_cast<std::size_t>(n);
            }
            if (!fault) {
                done = got;
                if (timed) spendCdRead(f, *d, at, got);
                return 0;
            }
            // A retry reads the same bytes again.
            ::lseek(f.fd, -static_cast<off_t>(got), SEEK_CUR);
        }
        if (raiseCritical(criterr::kReadFault, f.drive, false) != CriticalAction::Retry)
            return doserr::kReadFault;
    }
}

bool Dos::cdReadsCostTime(char letter) const {
    const MachineProfile &p = machine_.profile();
    return p.cdromKBps > 0 && letter >= p.cdromFirst &&
           letter < p.cdromFirst + static_cast<int>(p.cdromCount);
}

void Dos::spendCdRead(OpenFile &f, Drive &d, std::int64_t offset, std::size_t bytes) {
    if (!cdReadsCostTime(f.drive)) return;
    const MachineProfile &p = machine_.profile();
    const Nanos cost = cdReadCost(d.head, f.serial, offset, bytes, p.cdromKBps);
    // Inside a C-runtime stream call the time passes once the call is back
    // in C++ code (finishPendingAbort): the run-time's own code is never
    // left by an exception from the time limit.
    if (streamDepth_ > 0)
        pendingCdTime_ += cost;
    else
        machine_.advance(cost);
}

std::uint16_t Dos::write(std::uint16_t handle, const void *buffer, std::size_t count,
                         std::size_t &done) {
    done = 0;
    if (handle >= kMaxHandles) return doserr::kInvalidHandle;
    if (handle < kFirstFileHandle) {
        if (handle == 1 || handle == 2) {
            machine_.console().write(std::string_view(static_cast<const char *>(buffer), count));
            done = count;
            return 0;
        }
        done = count;  // aux and prn swallow what they get
        return handle == 0 ? doserr::kAccessDenied : 0;
    }
    OpenFile &f = handles_[handle];
    if (!f.used()) return doserr::kInvalidHandle;
    if (f.mode == kOpenRead || f.image) return doserr::kAccessDenied;
    if (machine_.memory().contains(buffer) && !machine_.memory().contains(buffer, count))
        return doserr::kArenaDamaged;  // the bytes would come from past the end of memory
    if (std::uint16_t e = awaitReady(f.drive, true)) return e;
    Drive *d = drive(f.drive);
    if (d->readOnly) return doserr::kAccessDenied;
    std::size_t want = count;
    if (d->freeSpace) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *d->freeSpace));
    if (count == 0) {
        // A write of nothing sets the file's length to the current position.
        off_t pos = ::lseek(f.fd, 0, SEEK_CUR);
        if (pos >= 0 && ::ftruncate(f.fd, pos) != 0) return doserr::kAccessDenied;
        return 0;
    }
    const auto *in = static_cast<const std::uint8_t *>(buffer);
    while (done < want) {
        ssize_t n = ::write(f.fd, in + done, want - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a full host disk: DOS reports the short count, no error
        done += static_cast<std::size_t>(n);
    }
    if (d->freeSpace) *d->freeSpace -= done;
    return 0;
}

std::uint16_t Dos::seek(std::uint16_t handle, std::int32_t offset, int origin,
                        std::uint32_t &position) {
    position = 0;
    if (handle >= kMaxHandles || handle < kFirstFileHandle || !handles_[handle].used())
        return doserr::kInvalidHandle;
    OpenFile &f = handles_[handle];
    int fd = f.fd;
    std::int64_t base = 0;
    if (origin == 1) {
        base = f.image ? f.pos : ::lseek(fd, 0, SEEK_CUR);
    } else if (origin == 2) {
        struct stat st {};
        if (f.image)
            st.st_size = f.entry.size;
        else if (::fstat(fd, &st) != 0)
            return doserr::kInvalidHandle;
        base = st.st_size;
    } else if (origin != 0) {
        return doserr::kInvalidFunction;
    }
    std::int64_t target = base + offset;
    if (target < 0 || target > 0xFFFFFFFFll) return doserr::kSeekError;
    if (f.image) {
        f.pos = static_cast<std::uint32_t>(target);
        position = f.pos;
        return 0;
    }
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) return doserr::kSeekError;
    position = static_cast<std::uint32_t>(target);
    return 0;
}

std::uint16_t Dos::close(std::uint16_t handle) {
    if (handle >= kMaxHandles) return doserr::kInvalidHandle;
    if (handle < kFirstFileHandle) return 0;
    OpenFile &f = handles_[handle];
    if (!f.used()) return doserr::kInvalidHandle;
    if (f.fd >= 0) ::close(f.fd);
    f = {};
    return 0;
}

std::uint16_t Dos::fileLength(std::uint16_t handle, std::uint32_t &length) {
    length = 0;
    if (handle >= kMaxHandles || handle < kFirstFileHandle || !handles_[handle].used())
        return doserr::kInvalidHandle;
    if (handles_[handle].image) {
        length = handles_[handle].entry.size;
        return 0;
    }
    struct stat st {};
    if (::fstat(handles_[handle].fd, &st) != 0) return doserr::kInvalidHandle;
    length = static_cast<std::uint32_t>(std::min<std::int64_t>(st.st_size, 0xFFFFFFFFll));
    return 0;
}

int Dos::openHandles() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const OpenFile &f) { return f.used(); }));
}

void Dos::closeAllFiles() {
    for (auto &h : handles_)
        if (h.used()) {
            if (h.fd >= 0) ::close(h.fd);
            h = OpenFile{};
        }
}

// --- Directories -----------------------------------------------------------------

std::uint16_t Dos::findFirst(std::string_view pattern, std::uint8_t attrib, FindRecord &rec) {
    rec = {};
    std::size_t cut = pattern.find_last_of("\\/");
    std::string dir, mask;
    if (cut != std::string_view::npos) {
        dir = std::string(pattern.substr(0, cut + 1));
        mask = std::string(pattern.substr(cut + 1));
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dir = std::string(pattern.substr(0, 2));
        mask = std::string(pattern.substr(2));
    } else {
        mask = std::string(pattern);
    }
    if (mask.empty()) mask = "*.*";
    // Strip the trailing separator unless it is the root itself.
    std::string dirPath = dir;
    if (dirPath.size() > 1 && (dirPath.back() == '\\' || dirPath.back() == '/') &&
        !(dirPath.size() == 3 && dirPath[1] == ':'))
        dirPath.pop_back();
    if (dirPath.empty())
        dirPath = ".";
    else if (dirPath.size() == 2 && dirPath[1] == ':')
        dirPath += ".";
    Resolved r;
    if (std::uint16_t e = resolve(dirPath, r, false))
        return e == doserr::kFileNotFound ? doserr::kPathNotFound : e;
    if (!r.exists || !r.isDirectory) return doserr::kPathNotFound;

    Search s;
    // The label lives in the root directory whatever directory the search names.
    if (attrib & kAttrVolume) {
        std::string label = volumeLabel(r.drive);
        while (!label.empty() && label.back() == ' ') label.pop_back();
        if (!label.empty()) {
            // DOS shows a label as an 8.3 name: a dot after the eighth character.
            if (label.size() > 8) label = label.substr(0, 8) + "." + label.substr(8);
            FindRecord v;
            v.attrib = kAttrVolume;
            setName(v, label);
            s.matches.push_back(v);
        }
    }
    if (attrib != kAttrVolume && r.image) {
        if (const std::vector<DiscEntry> *list = r.image->list(r.parts)) {
            for (const DiscEntry &e : *list) {
                DosPath probe;
                if (!fitsEightThree(e.name) || !parseDosPath(e.name, 'C', probe)) continue;
                if (e.isDirectory && !(attrib & kAttrDirectory)) continue;
                if (!matchesPattern(mask, e.name)) continue;
                FindRecord f;
                f.attrib = e.isDirectory ? kAttrDirectory : kAttrArchive | kAttrReadOnly;
                f.size = e.isDirectory ? 0 : e.size;
                f.time = e.time;
                f.date = e.date;
                setName(f, e.name);
                s.matches.push_back(f);
            }
        } else {
            return doserr::kPathNotFound;  // a directory whose records cannot be read
        }
    } else if (attrib != kAttrVolume) {
        const bool discDrive = readOnly(r.drive);
        std::vector<FindRecord> found;
        std::error_code ec;
        for (fs::directory_iterator it(r.host, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            DosPath probe;
            if (name.empty() || name[0] == '.' || !fitsEightThree(name) ||
                !parseDosPath(name, 'C', probe))
                continue;
            std::error_code e2;
            bool isDir = it->is_directory(e2);
            if (isDir && !(attrib & kAttrDirectory)) continue;
            if (!isInside(r.host, it->path())) continue;
            std::string upper = upperCase(name);
            if (!matchesPattern(mask, upper)) continue;
            FindRecord f;
            f.attrib = isDir ? kAttrDirectory : kAttrArchive;
            if (!isDir && (discDrive || ::access(it->path().c_str(), W_OK) != 0))
                f.attrib |= kAttrReadOnly;
            f.size = isDir ? 0
                           : static_cast<std::uint32_t>(
                                 std::min<std::uintmax_t>(it->file_size(e2), 0xFFFFFFFFu));
            dosTimeOf(it->path(), f.time, f.date);
            setName(f, upper);
            found.push_back(f);
        }
        std::sort(found.begin(), found.end(), [](const FindRecord &a, const FindRecord &b) {
            return std::string_view(a.name) < std::string_view(b.name);
        });
        s.matches.insert(s.matches.end(), found.begin(), found.end());
    }
    if (s.matches.empty()) return doserr::kNoMoreFiles;
    if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());
    std::uint32_t id = nextSearch_++;
    rec = s.matches[0];
    rec.searchId = id;
    s.next = 1;
    searches_[id] = std::move(s);
    return 0;
}

std::uint16_t Dos::findNext(FindRecord &rec) {
    auto it = searches_.find(rec.searchId);
    if (it == searches_.end()) return doserr::kNoMoreFiles;
    Search &s = it->second;
    if (s.next >= s.matches.size()) {
        searches_.erase(it);
        return doserr::kNoMoreFiles;
    }
    std::uint32_t id = rec.searchId;
    rec = s.matches[s.next++];
    rec.searchId = id;
    return 0;
}

std::uint16_t Dos::mkdir(std::string_view path) {
    Resolved r;
    if (std::uint16_t e = resolve(path, r, true))
        return e == doserr::kFileNotFound ? doserr::kPathNotFound : e;
    if (r.exists) return doserr::kAccessDenied;
    std::error_code ec;
    if (!fs::create_directory(r.host, ec)) return doserr::kAccessDenied;
    return 0;
}

std::uint16_t Dos::rmdir(std::string_view path) {
    Resolved r;
    if (std::uint16_t e = resolve(path, r, true))
        return e == doserr::kFileNotFound ? doserr::kPathNotFound : e;
    if (!r.exists || !r.isDirectory) return doserr::kPathNotFound;
    if (r.root) return doserr::kAccessDenied;
    // The drive's current directory (or one above it) cannot go.
    Drive *d = drive(r.drive);
    Resolved cwd;
    std::string cur = std::string(1, r.drive) + ":\\" + d->cwd;
    if (!d->cwd.empty() && resolve(cur, cwd, false) == 0) {
        std::string c = cwd.host.string(), t = r.host.string();
        if (c == t || c.starts_with(t + "/")) return doserr::kRemoveCurrentDir;
    }
    std::error_code ec;
    if (!fs::is_empty(r.host, ec) || ec) return doserr::kAccessDenied;
    if (!fs::remove(r.host, ec)) return doserr::kAccessDenied;
    return 0;
}

std::uint16_t Dos::chdir(std::string_view path) {
    DosPath p;
    if (!parseDosPath(path, currentDrive_, p)) return doserr::kPathNotFound;
    Resolved r;
    if (std::uint16_t e = resolve(path, r, false))
        return e == doserr::kFileNotFound ? doserr::kPathNotFound : e;
    if (!r.exists || !r.isDirectory) return doserr::kPathNotFound;
    Drive *d = drive(r.drive);
    if (r.image) {
        std::string cwd;
        for (const std::string &c : r.parts) cwd += (cwd.empty() ? "" : "\\") + c;
        d->cwd = cwd;
        return 0;
    }
    // Rebuild the DOS path from the host names found, relative to the root.
    fs::path rel = fs::relative(r.host, d->folders[d->disc]);
    std::string cwd;
    for (auto &c : rel) {
        std::string s = c.string();
        if (s == "." || s.empty()) continue;
        if (!cwd.empty()) cwd += '\\';
        cwd += upperCase(s);
    }
    d->cwd = cwd;
    return 0;
}

std::uint16_t Dos::remove(std::string_view path) {
    Resolved r;
    if (std::uint16_t e = resolve(path, r, true)) return e;
    if (!r.exists) return doserr::kFileNotFound;
    if (r.isDirectory || ::access(r.host.c_str(), W_OK) != 0) return doserr::kAccessDenied;
    std::error_code ec;
    if (!fs::remove(r.host, ec)) return doserr::kAccessDenied;
    return 0;
}

std::uint16_t Dos::rename(std::string_view from, std::string_view to) {
    Resolved a, b;
    if (std::uint16_t e = resolve(from, a, true)) return e;
    if (!a.exists) return doserr::kFileNotFound;
    if (std::uint16_t e = resolve(to, b, false))
        return e == doserr::kFileNotFound ? doserr::kAccessDenied : e;
    if (a.drive != b.drive) return doserr::kNotSameDevice;
    if (readOnly(b.drive)) return doserr::kAccessDenied;
    if (b.exists && b.host != a.host) return doserr::kAccessDenied;
    std::error_code ec;
    fs::rename(a.host, b.host, ec);
    return ec ? doserr::kAccessDenied : 0;
}

namespace {

// Flushes a host file or folder to the disk; a failure to flush is not a
// failure to write (the bytes are in the host's cache).
void syncPath(const fs::path &p, bool folder) {
    const int fd = ::open(p.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::uint16_t Dos::replace(std::string_view from, std::string_view to) {
    Resolved a, b;
    if (std::uint16_t e = resolve(from, a, true)) return e;
    if (!a.exists || a.isDirectory) return doserr::kFileNotFound;
    if (std::uint16_t e = resolve(to, b, false))
        return e == doserr::kFileNotFound ? doserr::kAccessDenied : e;
    if (a.drive != b.drive) return doserr::kNotSameDevice;
    if (readOnly(b.drive)) return doserr::kAccessDenied;
    if (b.isDirectory) return doserr::kAccessDenied;
    // The new file's bytes reach the disk before its name does, and the
    // folder's new entry right after, so that a crash leaves the old file or
    // the whole new one. The host's rename is atomic.
    syncPath(a.host, false);
    std::error_code ec;
    fs::rename(a.host, b.host, ec);
    if (ec) return doserr::kAccessDenied;
    syncPath(b.host.parent_path(), true);
    return 0;
}

std::uint16_t Dos::attributes(std::string_view path, std::uint8_t &attrib) {
    attrib = 0;
    Resolved r;
    if (std::uint16_t e = resolve(path, r, false)) return e;
    if (!r.exists) return doserr::kFileNotFound;
    attrib = r.isDirectory ? kAttrDirectory : kAttrArchive;
    if (!r.isDirectory && (r.image || readOnly(r.drive) || ::access(r.host.c_str(), W_OK) != 0))
        attrib |= kAttrReadOnly;
    return 0;
}

std::uint16_t Dos::setCurrentDrive(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!mounted(letter)) return doserr::kInvalidDrive;
    currentDrive_ = letter;
    return 0;
}

std::uint16_t Dos::currentDirectory(char letter, std::string &dir) const {
    const Drive *d = drive(letter == 0 ? currentDrive_ : letter);
    if (!d) return doserr::kInvalidDrive;
    dir = d->cwd;
    return 0;
}

std::uint16_t Dos::version() const {
    const MachineProfile &p = machine_.profile();
    return static_cast<std::uint16_t>(p.dosMajor | (p.dosMinor << 8));
}

// --- Memory ------------------------------------------------------------------------

std::uint16_t Dos::allocate(std::uint16_t paragraphs, std::uint16_t &segment,
                            std::uint16_t &largest) {
    auto r = machine_.memory().allocate(paragraphs);
    segment = r.segment;
    largest = r.error == doserr::kNotEnoughMemory ? r.largest : 0;
    return r.error;
}
std::uint16_t Dos::release(std::uint16_t segment) {
    return machine_.memory().release(segment);
}
std::uint16_t Dos::resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t &largest) {
    auto r = machine_.memory().resize(segment, paragraphs);
    largest = r.largest;
    return r.error;
}
std::uint16_t Dos::largestFree() const {
    return machine_.memory().largestFree();
}

}  // namespace vpc
