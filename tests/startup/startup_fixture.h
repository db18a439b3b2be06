// SPDX-License-Identifier: GPL-3.0-or-later
// A player run on a fresh machine: drives C: (the current folder) and D:
// (the disc) on temporary folders, the build and profile of the case.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/host/runner.h"
#include "platform/machine/machine.h"
#include "player/startup/main.h"
#include "support/scratch.h"

namespace startup_test {

class PlayerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testsupport::FreshTestFolder("qvx-startup");
        std::filesystem::create_directories(root_ / "c");
        std::filesystem::create_directories(root_ / "d");
        testsupport::CopyDefaultBanks(root_ / "c");
    }
    void TearDown() override {
        vpc::setCurrentMachine(nullptr);
        vpc::setHostOptions({});
        std::filesystem::remove_all(root_);
    }

    void put(const std::string &rel, const std::string &bytes) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // Runs the player; `prepare` may change the DOS before it starts.
    template <class F>
    int run(std::vector<std::string> args, int build, vpc::MachineProfile profile, F prepare,
            const std::string &discLabel = "TORVA1") {
        vpc::setCurrentMachine(nullptr);  // the options are those the next machine starts with
        vpc::HostOptions o;
        o.build = build;
        vpc::setHostOptions(o);
        machine_ = std::make_unique<vpc::Machine>(host_, profile);
        machine_->setTimeLimit(vpc::ticksToNanos(3000));
        vpc::setCurrentMachine(machine_.get());
        vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
        vpc::dos().mount('D', {root_ / "d"}, discLabel);
        vpc::dos().setCurrentDrive('C');
        prepare();
        args.insert(args.begin(), "QVXPLAY");
        int code = vpc::runOnMachine(*machine_, args, QvxMain);
        output_ = machine_->console().output();
        return code;  // the machine stays current: a test looks at what the run left
    }
    int run(std::vector<std::string> args, int build = 432, vpc::MachineProfile profile = {}) {
        return run(std::move(args), build, profile, [] {});
    }

    // A module's record on the machine of the last run.
    template <class Record>
    Record &state() {
        return machine_->record<Record>();
    }

    std::filesystem::path root_;
    vpc::HeadlessHost host_;
    std::unique_ptr<vpc::Machine> machine_;
    std::string output_;
};

// A configuration file as the installer writes it.
inline std::string configText(const std::string &processor, const std::string &digital,
                              const std::string &midi, int clone = 0, const std::string &cd = "D") {
    return "\r\n[PRODUCT]         TORVANEX"
           "\r\n[PROCESSOR]       " +
           processor +
           "\r\n[VIDEO_ADAP]      VGA_or_better"
           "\r\n[VIDEO_SPEED]     1200"
           "\r\n[CD_LETTER]       " +
           cd +
           "\r\n[CD_SPEED]        300"
           "\r\n[DOS_VSN]         5638"
           "\r\n[JOYSTICK]        0 0 0 0 0"
           "\r\n[MPEG]            0"
           "\r\n[DIGITAL]         " +
           digital + "\r\n[MIDI]            " + midi + "\r\n[CLONE]           " +
           std::to_string(clone);
}

inline const std::string kDigitalOff = "0 NULL ID: 0  P: 0  I: 0  D: 0";
inline const std::string kMidiOff = "0 NULL ID: 0 P: 0  I: 0";

}  // namespace startup_test
