// SPDX-License-Identifier: GPL-3.0-or-later
// A bare machine with a headless host; devices come up as the test uses them.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { vpc::setCurrentMachine(&machine); }
    void TearDown() override { vpc::setCurrentMachine(nullptr); }

    // Runs what the devices scheduled for now (their interrupts).
    void settle() { machine.advance(1); }

    vpc::HeadlessHost host;
    vpc::Machine machine{host};
};
