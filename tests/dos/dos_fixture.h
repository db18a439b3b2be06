// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with a headless host and DOS drives on fresh temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "support/scratch.h"

namespace vpc::testing {

// Gives each test its own machine with two empty host folders mounted as C: and D:. The folders
// are made before they are mounted, and the machine is made current before dos() is used, because
// dos() works on the current machine. Teardown clears the current machine before destroying it and
// deletes the folders last.
class DosFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testsupport::FreshTestFolder("qvx-dos");
        std::filesystem::create_directories(root_ / "c");
        std::filesystem::create_directories(root_ / "d");
        machine_ = std::make_unique<Machine>(host_, profile());
        setCurrentMachine(machine_.get());
        dos().mount('C', {root_ / "c"}, "HARDDISK");
        dos().mount('D', {root_ / "d"}, "TORVA1");
    }
    void TearDown() override {
        setCurrentMachine(nullptr);
        machine_.reset();
        std::filesystem::remove_all(root_);
    }
    // Called from SetUp, so a derived fixture can override it to change the machine.
    virtual MachineProfile profile() { return {}; }

    // Writes a host file below the temporary root.
    void put(const std::string &rel, const std::string &bytes) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A missing file also gives an empty string; hostExists tells the two apart.
    std::string get(const std::string &rel) {
        std::ifstream in(root_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool hostExists(const std::string &rel) { return std::filesystem::exists(root_ / rel); }

    std::filesystem::path root_;
    HeadlessHost host_;
    std::unique_ptr<Machine> machine_;
};

}  // namespace vpc::testing
