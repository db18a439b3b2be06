// SPDX-License-Identifier: GPL-3.0-or-later
// Standard error silenced for the span of a scope.
#pragma once

namespace vpc {

// SDL's and ALSA's own complaints go to standard error while the sound
// device is probed; the host says in one line what came of it.
class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

  private:
    int saved_ = -1;
};

}  // namespace vpc
