// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a host text file the user names (an input script, a machine
// profile) with bounds, so that a device, a folder or a file that never ends
// is refused with a message instead of filling memory.
#pragma once

#include <cstddef>
#include <string>

namespace vpc {

inline constexpr std::size_t kMaxTextFileBytes = 16u << 20;  // 16 MB
inline constexpr std::size_t kMaxTextLineBytes = 4096;

// Reads the whole of `path` into `text`. False with a message naming the
// file (and the line, for a line that is too long) when it is a folder,
// cannot be read, is over 16 MB or holds a line over 4 KB. `what` names the
// file's kind in the message ("the input script").
bool readTextFile(const std::string &path, const std::string &what, std::string &text,
                  std::string &error);
// The same for a file that must be a regular one: a device or a fifo is
// refused before anything is read from it (and a fifo is never waited on).
bool readRegularTextFile(const std::string &path, const std::string &what, std::string &text,
                         std::string &error);

}  // namespace vpc
