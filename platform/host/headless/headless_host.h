// SPDX-License-Identifier: GPL-3.0-or-later
// The headless host: virtual time jumps ahead, nothing waits for the wall
// clock, output goes to standard output and capture files.
#pragma once

#include "platform/host/console_text.h"
#include "platform/machine/host.h"

namespace vpc {

class HeadlessHost : public Host {
  public:
    // echo: copy console text to the process's standard output (as text to a
    // terminal, see console_text.h).
    explicit HeadlessHost(bool echo = false) : echo_(echo) {}

    bool realTime() const override { return false; }
    // A run of a program from the command line stops when the program waits
    // for input that its script does not give (or that no script gives); test
    // fixtures that feed input their own way leave this off.
    void stopWhenInputEnds(bool on) { stopWhenInputEnds_ = on; }
    bool moreInputMayCome(Machine &m) override;
    void waitUntil(Machine &, Nanos) override {}
    void pump(Machine &) override {}
    void consoleText(std::string_view text) override {
        if (echo_) writeConsoleToStdout(text);
    }

  private:
    bool echo_;
    bool stopWhenInputEnds_ = false;
};

}  // namespace vpc
