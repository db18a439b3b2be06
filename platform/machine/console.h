// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS console: what a program writes to standard output.
//
// Everything written is kept (tests read it back byte for byte) and handed to
// the listeners: the host's standard output and the BIOS teletype of the VGA
// text screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vpc {

class Console {
  public:
    using Listener = std::function<void(std::string_view)>;

    void write(std::string_view text);
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }

    const std::string &output() const { return output_; }
    void clearOutput() { output_.clear(); }

  private:
    std::string output_;
    std::vector<Listener> listeners_;
};

// printf to the console of the current machine.
int conPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void conWrite(std::string_view text);

}  // namespace vpc
