// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vpc {

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    temp_ = target_;
    temp_ += ".tmp";
}

AtomicFile::~AtomicFile() {
    discard();
}

int AtomicFile::open() {
    if (fd_ >= 0) return 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) return 0;
        const int err = errno;
        if (err != EEXIST || attempt > 0) return err;
        // Something is in the way: a temporary a killed run left, or a link.
        // Unlinking removes the entry itself, never what a link points to.
        struct stat st {};
        if (::lstat(temp_.c_str(), &st) != 0) return errno;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (::unlink(temp_.c_str()) != 0) return errno;
    }
    return EEXIST;
}

std::FILE *AtomicFile::stream() {
    if (!stream_ && fd_ >= 0) stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

int AtomicFile::close() {
    int err = 0;
    if (stream_) {
        if (std::fflush(stream_) != 0 || std::ferror(stream_)) err = errno ? errno : EIO;
        if (std::fclose(stream_) != 0 && !err) err = errno ? errno : EIO;
    } else if (fd_ >= 0 && ::close(fd_) != 0) {
        err = errno;
    }
    stream_ = nullptr;
    fd_ = -1;
    return err;
}

int AtomicFile::commit() {
    if (fd_ < 0) return EBADF;
    errno = 0;
    int err = close();
    if (!err && std::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    if (err) ::unlink(temp_.c_str());
    temp_.clear();  // nothing left to remove
    return err;
}

void AtomicFile::discard() {
    if (fd_ < 0) return;
    close();
    ::unlink(temp_.c_str());
}

int writeFileAtomically(const std::filesystem::path &path, std::span<const std::uint8_t> bytes) {
    AtomicFile f(path);
    if (int err = f.open()) return err;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;  // the destructor removes the temporary
        }
        done += static_cast<std::size_t>(n);
    }
    return f.commit();
}

int writeFileAtomically(const std::filesystem::path &path, std::string_view text) {
    return writeFileAtomically(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(text.data()),
                                            text.size()));
}

int copyFileAtomically(const std::filesystem::path &from, const std::filesystem::path &to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(in);
        return err;
    }
    AtomicFile out(to);
    int err = out.open();
    char buf[1 << 16];
    while (!err) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out.fd(), buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR) err = errno;
            if (w > 0) done += w;
        }
    }
    ::close(in);
    return err ? err : out.commit();
}

int createNewFile(const std::filesystem::path &path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

std::string writeError(const std::filesystem::path &path, int err) {
    return "cannot write " + path.string() + ": " + std::strerror(err);
}

}  // namespace vpc
