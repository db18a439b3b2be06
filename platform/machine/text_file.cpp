// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vpc {

namespace {

// The bounds every text file is held to, once its bytes are in.
bool checkBounds(const std::string &path, const std::string &what, std::string &text,
                 std::string &error) {
    if (text.size() > kMaxTextFileBytes) {
        text.clear();
        error = path + ": " + what + " is over 16 MB";
        return false;
    }
    std::size_t line = 1, start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        if (end - start > kMaxTextLineBytes) {
            text.clear();
            error = path + ":" + std::to_string(line) + ": a line over 4 KB (" +
                    std::to_string(kMaxTextLineBytes) + " characters)";
            return false;
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
        ++line;
    }
    return true;
}

}  // namespace

bool readTextFile(const std::string &path, const std::string &what, std::string &text,
                  std::string &error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not " + what;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + what + " " + path;
        return false;
    }
    // Read at most one byte more than allowed: /dev/zero and pipes have no size.
    text.assign(kMaxTextFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        error = "cannot read " + what + " " + path;
        return false;
    }
    return checkBounds(path, what, text, error);
}

bool readRegularTextFile(const std::string &path, const std::string &what, std::string &text,
                         std::string &error) {
    // Opened without waiting (a fifo with no writer), then asked what it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": " + (S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file") +
                ", not " + what;
        return false;
    }
    text.assign(kMaxTextFileBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + what + " " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return checkBounds(path, what, text, error);
}

}  // namespace vpc
