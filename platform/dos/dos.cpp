#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos/dos_crt.h"
#include "platform/dos/dos_names.h"
#include "platform/host/options.h"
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

void Dos::mount(char letter, std::vector<fs::path> folders, std::string label) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    Drive d;
    for (auto &f : folders) {
        std::error_code ec;
        fs::path a = fs::absolute(f, ec);
        d.folders.push_back(ec ? f : a);
    }
    if (label.size() > kLabelLength) label.resize(kLabelLength);
    d.label = std::move(label);
    drives_[letter] = std::move(d);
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
    return d ? d->label : std::string();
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
    if (err) return std::nullopt;
    return r.host;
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
        if (d->ready && !folder.empty() && fs::is_directory(folder, ec) &&
            ::access(folder.c_str(), R_OK | X_OK) == 0)
            return 0;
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
    std::vector<std::string> parts = p.rooted ? std::vector<std::string>{} : splitCwd(d->cwd);
    for (auto &c : p.parts) {
        if (c == "..") {
            if (parts.empty()) return doserr::kFileNotFound;  // above the drive's root
            parts.pop_back();
        } else {
            parts.push_back(c);
        }
    }
    const fs::path &root = d->folders[d->disc];
    out = {};
    out.drive = p.drive;
    fs::path cur = root;
    std::error_code ec;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto e = findEntry(cur, parts[i]);
        if (!e || !fs::is_directory(*e, ec)) return doserr::kPathNotFound;
        cur = *e;
    }
    if (parts.empty()) {
        out.host = root;
        out.exists = out.isDirectory = out.root = true;
        return 0;
    }
    if (!isInside(root, cur)) return doserr::kFileNotFound;
    if (auto e = findEntry(cur, parts.back())) {
        out.host = *e;
        out.exists = fs::exists(*e, ec);
        if (!out.exists) return doserr::kFileNotFound;  // a dangling link
        out.isDirectory = fs::is_directory(*e, ec);
        if (!isInside(root, *e)) return doserr::kFileNotFound;
    } else {
        out.host = cur / parts.back();
    }
    return 0;
}

// --- Files ---------------------------------------------------------------------

std::uint16_t Dos::newHandle(int fd, char drv, std::uint8_t mode, std::uint16_t &handle) {
    for (int h = kFirstFileHandle; h < kMaxHandles; ++h) {
        if (handles_[h].fd < 0) {
            handles_[h] = {fd, drv, mode};
            handle = static_cast<std::uint16_t>(h);
            return 0;
        }
    }
    ::close(fd);
    return doserr::kTooManyOpenFiles;
}

std::uint16_t Dos::open(std::string_view path, std::uint8_t mode, std::uint16_t &handle) {
    handle = 0;
    mode &= 3;
    if (mode > kOpenReadWrite) return doserr::kInvalidAccess;
    Resolved r;
    if (std::uint16_t e = resolve(path, r, mode != kOpenRead)) return e;
    if (!r.exists) return doserr::kFileNotFound;
    if (r.isDirectory) return doserr::kAccessDenied;
    int flags = mode == kOpenRead ? O_RDONLY : mode == kOpenWrite ? O_WRONLY : O_RDWR;
    int fd = ::open(r.host.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? doserr::kFileNotFound : doserr::kAccessDenied;
    return newHandle(fd, r.drive, mode, handle);
}

std::uint16_t Dos::createFile(std::string_view path, bool mustBeNew, std::uint16_t &handle) {
    handle = 0;
    Resolved r;
    if (std::uint16_t e = resolve(path, r, true)) return e;
    if (r.exists && mustBeNew) return doserr::kFileExists;
    if (r.isDirectory) return doserr::kAccessDenied;
    int fd = ::open(r.host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return doserr::kAccessDenied;
    return newHandle(fd, r.drive, kOpenReadWrite, handle);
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
    if (f.fd < 0) return doserr::kInvalidHandle;
    if (f.mode == kOpenWrite) return doserr::kAccessDenied;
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
        } else {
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
                return 0;
            }
            // A retry reads the same bytes again.
            ::lseek(f.fd, -static_cast<off_t>(got), SEEK_CUR);
        }
        if (raiseCritical(criterr::kReadFault, f.drive, false) != CriticalAction::Retry)
            return doserr::kReadFault;
    }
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
    if (f.fd < 0) return doserr::kInvalidHandle;
    if (f.mode == kOpenRead) return doserr::kAccessDenied;
    if (std::uint16_t e = awaitReady(f.drive, true)) return e;
    Drive *d = drive(f.drive);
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
    if (handle >= kMaxHandles || handle < kFirstFileHandle || handles_[handle].fd < 0)
        return doserr::kInvalidHandle;
    int fd = handles_[handle].fd;
    std::int64_t base = 0;
    if (origin == 1) {
        base = ::lseek(fd, 0, SEEK_CUR);
    } else if (origin == 2) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return doserr::kInvalidHandle;
        base = st.st_size;
    } else if (origin != 0) {
        return doserr::kInvalidFunction;
    }
    std::int64_t target = base + offset;
    if (target < 0 || target > 0xFFFFFFFFll) return doserr::kSeekError;
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) return doserr::kSeekError;
    position = static_cast<std::uint32_t>(target);
    return 0;
}

std::uint16_t Dos::close(std::uint16_t handle) {
    if (handle >= kMaxHandles) return doserr::kInvalidHandle;
    if (handle < kFirstFileHandle) return 0;
    OpenFile &f = handles_[handle];
    if (f.fd < 0) return doserr::kInvalidHandle;
    ::close(f.fd);
    f = {};
    return 0;
}

std::uint16_t Dos::fileLength(std::uint16_t handle, std::uint32_t &length) {
    length = 0;
    if (handle >= kMaxHandles || handle < kFirstFileHandle || handles_[handle].fd < 0)
        return doserr::kInvalidHandle;
    struct stat st {};
    if (::fstat(handles_[handle].fd, &st) != 0) return doserr::kInvalidHandle;
    length = static_cast<std::uint32_t>(std::min<std::int64_t>(st.st_size, 0xFFFFFFFFll));
    return 0;
}

int Dos::openHandles() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const OpenFile &f) { return f.fd >= 0; }));
}

void Dos::closeAllFiles() {
    for (auto &h : handles_)
        if (h.fd >= 0) {
            ::close(h.fd);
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
        std::string label = drive(r.drive)->label;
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
    if (attrib != kAttrVolume) {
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
            if (!isDir && ::access(it->path().c_str(), W_OK) != 0) f.attrib |= kAttrReadOnly;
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
    if (std::uint16_t e = resolve(to, b, true))
        return e == doserr::kFileNotFound ? doserr::kAccessDenied : e;
    if (a.drive != b.drive) return doserr::kNotSameDevice;
    if (b.exists && b.host != a.host) return doserr::kAccessDenied;
    std::error_code ec;
    fs::rename(a.host, b.host, ec);
    return ec ? doserr::kAccessDenied : 0;
}

std::uint16_t Dos::replace(std::string_view from, std::string_view to) {
    Resolved a, b;
    if (std::uint16_t e = resolve(from, a, true)) return e;
    if (!a.exists || a.isDirectory) return doserr::kFileNotFound;
    if (std::uint16_t e = resolve(to, b, true))
        return e == doserr::kFileNotFound ? doserr::kAccessDenied : e;
    if (a.drive != b.drive) return doserr::kNotSameDevice;
    if (b.isDirectory) return doserr::kAccessDenied;
    std::error_code ec;
    fs::rename(a.host, b.host,
               ec);  // atomic on the host: the old file stays until the new one is whole
    return ec ? doserr::kAccessDenied : 0;
}

std::uint16_t Dos::attributes(std::string_view path, std::uint8_t &attrib) {
    attrib = 0;
    Resolved r;
    if (std::uint16_t e = resolve(path, r, false)) return e;
    if (!r.exists) return doserr::kFileNotFound;
    attrib = r.isDirectory ? kAttrDirectory : kAttrArchive;
    if (!r.isDirectory && ::access(r.host.c_str(), W_OK) != 0) attrib |= kAttrReadOnly;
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

// --- Set-up from the host options -----------------------------------------------------

bool setUpDrives(Machine &m, const HostOptions &options, std::string &error) {
    Dos &d = m.device<Dos>();
    bool haveC = false;
    for (const DriveMapping &map : options.drives) {
        if (map.folders.empty()) {
            error = std::string("--drive=") + map.letter + ": names no folder";
            return false;
        }
        std::vector<fs::path> folders(map.folders.begin(), map.folders.end());
        std::string label;
        if (map.label) {
            label = *map.label;
        } else {
            fs::path f = fs::path(map.folders.front()).lexically_normal();
            std::string name = f.filename().string();
            if (name.empty()) name = f.parent_path().filename().string();
            if (name.empty() || name == "." || name == "..") {
                std::error_code ec;
                name = fs::absolute(f, ec).lexically_normal().parent_path().filename().string();
            }
            label = upperCase(name);
        }
        d.mount(map.letter, folders, label);
        if (map.letter == 'C') haveC = true;
    }
    if (!haveC) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        d.mount('C', {cwd}, upperCase(cwd.filename().string()));
    }
    d.setCurrentDrive('C');
    return true;
}

}  // namespace vpc
