// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos/dos_crt.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

constexpr unsigned char kCtrlZ = 0x1A;

struct Stream {
    Dos *owner = nullptr;  // null once that DOS is gone (the machine was torn down)
    std::FILE *file = nullptr;
    std::uint16_t handle = 0;
    bool text = true;
    bool append = false;
    bool ended = false;        // a Ctrl-Z was met
    bool writeFailed = false;  // a write lost bytes
    bool replacing = false;
    std::string tempName, finalName;
};

// Streams still open, so a DOS going away can cut them off: the C library
// flushes every open stream at process exit, long after the machine is gone.
std::vector<Stream *> &liveStreams() {
    static std::vector<Stream *> s;
    return s;
}

void forget(Stream *s) {
    auto &v = liveStreams();
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

// Brackets a stream callback: an abort chosen by the critical-error handler
// in here waits until the C library call has returned.
struct InStream {
    explicit InStream(Stream *s) : dos(s->owner) {
        if (dos) dos->enterStreamCall();
    }
    ~InStream() {
        if (dos) dos->leaveStreamCall();
    }
    Dos *dos;
};

ssize_t streamRead(void *cookie, char *buf, size_t size) {
    auto *s = static_cast<Stream *>(cookie);
    InStream guard(s);
    if (!guard.dos) return -1;
    if (s->ended || size == 0) return 0;
    if (size > 0xFFFF) size = 0xFFFF;  // one DOS read moves at most 64 KB
    std::size_t got = 0;
    if (std::uint16_t e = guard.dos->read(s->handle, buf, size, got)) {
        guard.dos->setCrtError(e);
        return -1;
    }
    if (!s->text) return static_cast<ssize_t>(got);
    std::size_t out = 0;
    for (std::size_t i = 0; i < got; ++i) {
        auto c = static_cast<unsigned char>(buf[i]);
        if (c == kCtrlZ) {
            s->ended = true;
            std::uint32_t pos = 0;  // leave the file positioned at the Ctrl-Z
            guard.dos->seek(s->handle,
                            static_cast<std::int32_t>(i) - static_cast<std::int32_t>(got), 1, pos);
            break;
        }
        if (c == '\r') {
            if (i + 1 < got) {
                if (buf[i + 1] == '\n') continue;
            } else {
                // The CR ends this chunk: look at the next byte.
                char next = 0;
                std::size_t n = 0;
                if (guard.dos->read(s->handle, &next, 1, n) == 0 && n == 1) {
                    if (next == '\n') {
                        buf[out++] = '\n';
                        break;
                    }
                    std::uint32_t pos = 0;
                    guard.dos->seek(s->handle, -1, 1, pos);
                }
            }
        }
        buf[out++] = static_cast<char>(c);
    }
    if (out == 0 && got > 0 && !s->ended) {
        // Only CRs were dropped (CR LF split): read on.
        return streamRead(cookie, buf, size);
    }
    return static_cast<ssize_t>(out);
}

bool writeRaw(Stream *s, const char *buf, std::size_t size) {
    if (s->append) {
        std::uint32_t pos = 0;
        s->owner->seek(s->handle, 0, 2, pos);
    }
    std::size_t done = 0;
    std::uint16_t e = s->owner->write(s->handle, buf, size, done);
    if (e || done != size) {
        s->owner->setCrtError(e ? e : doserr::kWriteFault);
        s->writeFailed = true;
        return false;
    }
    return true;
}

ssize_t streamWrite(void *cookie, const char *buf, size_t size) {
    auto *s = static_cast<Stream *>(cookie);
    InStream guard(s);
    if (!guard.dos) return -1;
    if (!s->text) return writeRaw(s, buf, size) ? static_cast<ssize_t>(size) : -1;
    std::string out;
    out.reserve(size + size / 8);
    for (std::size_t i = 0; i < size; ++i) {
        if (buf[i] == '\n') out += '\r';
        out += buf[i];
    }
    return writeRaw(s, out.data(), out.size()) ? static_cast<ssize_t>(size) : -1;
}

int streamSeek(void *cookie, off64_t *offset, int whence) {
    auto *s = static_cast<Stream *>(cookie);
    InStream guard(s);
    if (!guard.dos) return -1;
    std::uint32_t pos = 0;
    if (*offset < INT32_MIN || *offset > INT32_MAX) return -1;
    if (std::uint16_t e =
            guard.dos->seek(s->handle, static_cast<std::int32_t>(*offset), whence, pos)) {
        guard.dos->setCrtError(e);
        return -1;
    }
    s->ended = false;
    *offset = pos;
    return 0;
}

int streamClose(void *cookie) {
    auto *s = static_cast<Stream *>(cookie);
    forget(s);
    if (!s->owner) {
        delete s;
        return -1;
    }
    InStream guard(s);
    int rc = 0;
    if (std::uint16_t e = guard.dos->close(s->handle)) {
        guard.dos->setCrtError(e);
        rc = -1;
    }
    if (s->replacing) {
        if (rc == 0 && !s->writeFailed) {
            if (std::uint16_t e = guard.dos->replace(s->tempName, s->finalName)) {
                guard.dos->setCrtError(e);
                rc = -1;
            }
        } else {
            rc = -1;
        }
        if (rc != 0) guard.dos->remove(s->tempName);
    }
    if (s->writeFailed) rc = -1;
    delete s;
    return rc;
}

struct Mode {
    char kind = 0;  // r, w, a
    bool plus = false;
    bool binary = false;
};

bool parseMode(const char *mode, Mode &m) {
    if (!mode || !*mode || !std::strchr("rwa", mode[0])) return false;
    m.kind = mode[0];
    for (const char *p = mode + 1; *p; ++p) {
        if (*p == '+')
            m.plus = true;
        else if (*p == 'b')
            m.binary = true;
        else if (*p != 't')
            return false;
    }
    return true;
}

std::FILE *wrap(Stream *s, const char *mode) {
    cookie_io_functions_t io{streamRead, streamWrite, streamSeek, streamClose};
    std::FILE *f = fopencookie(s, mode, io);
    if (!f) {
        s->owner->close(s->handle);
        delete s;
        return nullptr;
    }
    s->file = f;
    liveStreams().push_back(s);
    return f;
}

std::FILE *openStream(const char *name, const Mode &m, bool replacing, const char *mode) {
    auto *s = new Stream;
    s->owner = &dos();
    s->text = !m.binary;
    std::uint16_t e = 0;
    if (replacing) {
        // The temporary file sits next to the final one.
        s->finalName = name;
        s->tempName = temporaryNameFor(s->finalName);
        s->replacing = true;
        e = dos().createTemporary(s->tempName, s->handle);
    } else if (m.kind == 'r') {
        e = dos().open(name, m.plus ? kOpenReadWrite : kOpenRead, s->handle);
    } else if (m.kind == 'w') {
        e = dos().create(name, 0, s->handle);
    } else {
        e = dos().open(name, m.plus ? kOpenReadWrite : kOpenWrite, s->handle);
        if (e == doserr::kFileNotFound) e = dos().create(name, 0, s->handle);
        s->append = true;
    }
    if (e) {
        dos().setCrtError(e);
        delete s;
        return nullptr;
    }
    return wrap(s, mode);
}

// Carries out an abort that the critical-error handler chose inside the call.
template <class T>
T after(T result) {
    dos().finishPendingAbort();
    return result;
}

}  // namespace

std::uint16_t dosLastError() {
    Machine *m = currentMachine();
    return m ? m->device<Dos>().crtError() : 0;
}

void detachStreams(Dos *d) {
    // A program that ended in the middle of its work leaves streams open; they
    // go with its machine, their unwritten bytes lost as DOS would lose them.
    std::vector<Stream *> mine;
    for (Stream *s : liveStreams())
        if (s->owner == d) mine.push_back(s);
    for (Stream *s : mine) {
        s->owner = nullptr;
        std::fclose(s->file);  // ends in streamClose, which forgets and frees it
    }
}

std::FILE *dosFopen(const char *name, const char *mode) {
    Mode m;
    if (!name || !parseMode(mode, m)) {
        dos().setCrtError(doserr::kInvalidFunction);
        return nullptr;
    }
    return after(openStream(name, m, false, mode));
}

std::FILE *dosFopenReplacing(const char *name, const char *mode) {
    Mode m;
    if (!name || !parseMode(mode, m) || m.kind != 'w') {
        dos().setCrtError(doserr::kInvalidFunction);
        return nullptr;
    }
    return after(openStream(name, m, true, mode));
}

int dosFclose(std::FILE *f) {
    if (!f) return EOF;
    bool failed = std::ferror(f) != 0;
    int rc = std::fclose(f);
    return after(failed ? EOF : rc);
}

char *dosFgets(char *buffer, int size, std::FILE *f) {
    return after(std::fgets(buffer, size, f));
}
int dosFgetc(std::FILE *f) {
    return after(std::fgetc(f));
}
int dosFputs(const char *text, std::FILE *f) {
    return after(std::fputs(text, f));
}

int dosVfprintf(std::FILE *f, const char *format, va_list ap) {
    return after(std::vfprintf(f, format, ap));
}

int dosFprintf(std::FILE *f, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = std::vfprintf(f, format, ap);
    va_end(ap);
    return after(n);
}

int dosFscanf(std::FILE *f, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = std::vfscanf(f, format, ap);
    va_end(ap);
    return after(n);
}

std::size_t dosFread(void *buffer, std::size_t size, std::size_t count, std::FILE *f) {
    return after(std::fread(buffer, size, count, f));
}
std::size_t dosFwrite(const void *buffer, std::size_t size, std::size_t count, std::FILE *f) {
    return after(std::fwrite(buffer, size, count, f));
}
int dosFseek(std::FILE *f, long offset, int origin) {
    return after(std::fseek(f, offset, origin));
}
long dosFtell(std::FILE *f) {
    return after(std::ftell(f));
}
int dosFflush(std::FILE *f) {
    return after(std::fflush(f));
}

int dosOpen(const char *name, int flags) {
    if (!name) return -1;
    std::uint16_t h = 0, e = 0;
    int acc = flags & O_ACCMODE;
    std::uint8_t mode = acc == O_WRONLY ? kOpenWrite : acc == O_RDWR ? kOpenReadWrite : kOpenRead;
    if (flags & O_CREAT) {
        if (flags & O_EXCL) {
            e = dos().createNew(name, h);
        } else if (flags & O_TRUNC) {
            e = dos().create(name, 0, h);
        } else {
            e = dos().open(name, mode, h);
            if (e == doserr::kFileNotFound) e = dos().create(name, 0, h);
        }
    } else {
        e = dos().open(name, mode, h);
        if (!e && (flags & O_TRUNC)) {
            std::size_t done = 0;
            dos().write(h, "", 0, done);
        }
    }
    if (e) {
        dos().setCrtError(e);
        return -1;
    }
    if (flags & O_APPEND) {
        std::uint32_t pos = 0;
        dos().seek(h, 0, 2, pos);
    }
    return h;
}

int dosRead(int handle, void *buffer, unsigned count) {
    std::size_t done = 0;
    if (std::uint16_t e = dos().read(static_cast<std::uint16_t>(handle), buffer, count, done)) {
        dos().setCrtError(e);
        return -1;
    }
    return static_cast<int>(done);
}

int dosWrite(int handle, const void *buffer, unsigned count) {
    std::size_t done = 0;
    if (std::uint16_t e = dos().write(static_cast<std::uint16_t>(handle), buffer, count, done)) {
        dos().setCrtError(e);
        return -1;
    }
    return static_cast<int>(done);
}

long dosLseek(int handle, long offset, int origin) {
    std::uint32_t pos = 0;
    if (offset < INT32_MIN || offset > INT32_MAX) {
        dos().setCrtError(doserr::kSeekError);
        return -1;
    }
    if (std::uint16_t e = dos().seek(static_cast<std::uint16_t>(handle),
                                     static_cast<std::int32_t>(offset), origin, pos)) {
        dos().setCrtError(e);
        return -1;
    }
    return static_cast<long>(pos);
}

long dosFileLength(int handle) {
    std::uint32_t len = 0;
    if (std::uint16_t e = dos().fileLength(static_cast<std::uint16_t>(handle), len)) {
        dos().setCrtError(e);
        return -1;
    }
    return static_cast<long>(len);
}

int dosClose(int handle) {
    if (std::uint16_t e = dos().close(static_cast<std::uint16_t>(handle))) {
        dos().setCrtError(e);
        return -1;
    }
    return 0;
}

int dosUnlink(const char *name) {
    if (std::uint16_t e = dos().remove(name)) {
        dos().setCrtError(e);
        return -1;
    }
    return 0;
}

int dosRename(const char *from, const char *to) {
    if (std::uint16_t e = dos().rename(from, to)) {
        dos().setCrtError(e);
        return -1;
    }
    return 0;
}

int dosOpenStreams() {
    return static_cast<int>(liveStreams().size());
}

void dosCloseAllStreams() {
    // As DOS does when a program ends: its files are closed. A file that was
    // being replaced is not committed; the old one stays as it was.
    auto streams = liveStreams();
    for (Stream *s : streams) {
        s->writeFailed = s->writeFailed || s->replacing;
        std::fclose(s->file);
    }
}

}  // namespace vpc
