// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a host file whole or not at all: the bytes go to a temporary name
// beside it (NAME.tmp), which is then renamed over it, so a reader sees the
// old file or the new one and never half of one.
//
// The temporary is always a new file of this process, made with
// O_CREAT|O_EXCL|O_NOFOLLOW: whatever lies at its name (a file left by a run
// that was killed, a planted link) is removed first and never written through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vpc {

class AtomicFile {
  public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();  // removes the temporary unless committed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Makes the temporary. 0, or the errno of the failure.
    int open();
    // The temporary as a descriptor or as a C stream (the stream owns it).
    int fd() const { return fd_; }
    std::FILE *stream();
    // Flushes, closes and renames the temporary over the target. 0, or the
    // errno of the failure (the temporary is removed then).
    int commit();
    // Closes and removes the temporary.
    void discard();

    const std::filesystem::path &target() const { return target_; }
    const std::filesystem::path &temporary() const { return temp_; }

  private:
    int close();

    std::filesystem::path target_, temp_;
    int fd_ = -1;
    std::FILE *stream_ = nullptr;
};

// The whole of `bytes` into `path` as above. 0, or the errno of the failure.
int writeFileAtomically(const std::filesystem::path &path, std::span<const std::uint8_t> bytes);
int writeFileAtomically(const std::filesystem::path &path, std::string_view text);

// A copy of the host file `from` as `to`, the same way.
int copyFileAtomically(const std::filesystem::path &from, const std::filesystem::path &to);

// Makes `path` as a new, empty file of this process: fails with EEXIST when
// anything is at that name, a dangling link too. Claims a numbered name
// (qvx-0001.png) before it is written.
int createNewFile(const std::filesystem::path &path);

// "cannot write PATH: REASON" for an errno from the functions above.
std::string writeError(const std::filesystem::path &path, int err);

}  // namespace vpc
