// SPDX-License-Identifier: GPL-3.0-or-later
// A headless machine made current for the life of a test that calls game code
// directly: the game's state lives on the machine it runs on.
#pragma once

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"

namespace testsupport {

class ScratchMachine {
  public:
    ScratchMachine() : machine_(host_), previous_(vpc::currentMachine()) {
        vpc::setCurrentMachine(&machine_);
    }
    ~ScratchMachine() { vpc::setCurrentMachine(previous_); }
    ScratchMachine(const ScratchMachine &) = delete;
    ScratchMachine &operator=(const ScratchMachine &) = delete;
    vpc::Machine &machine() { return machine_; }

  private:
    vpc::HeadlessHost host_;
    vpc::Machine machine_;
    vpc::Machine *previous_;
};

}  // namespace testsupport
