// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vpc {

// Points descriptor 2 itself at /dev/null, so output that bypasses stdio is silenced too; the
// destructor puts the saved duplicate back.
QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
    // Text still buffered must drain before the old descriptor returns.
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
}

}  // namespace vpc
