// SPDX-License-Identifier: GPL-3.0-or-later
// Files of 2 GiB and more (sparse, so they take no room) where the installer
// and the player load whole files: no size wraps round to a small block, and
// each program ends with its own message instead of reading past memory.
#include <unistd.h>

#include <cstdint>

#include "fault_world.h"
#include "installer/installer_fixture.h"
#include "platform/host/runner.h"
#include "player/graphics/private/graphics_state.h"
#include "player/shot/private/shot_state.h"
#include "player/startup/main.h"
#include "support/scratch.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSizes[] = {0xFFFFFFFFull, 0xFFFFFFF8ull, (1ull << 32) + 1, 1ull << 31};

// A file of `bytes` bytes that holds no blocks (as `truncate -s` makes it).
void sparse(const fs::path &p, std::uint64_t bytes) {
    fs::remove(p);
    std::ofstream(p, std::ios::binary).close();
    fs::resize_file(p, bytes);
}

struct Outcome {
    int code = 0;
    std::string output;
    int filesLeft = 0;
};

// Runs a program on C: and D: of `root`, started on drive `start`.
Outcome runOnDrives(const fs::path &root, char start, const std::vector<std::string> &args,
                    const vpc::ProgramEntry &entry) {
    vpc::HostOptions o;
    o.build = 431;
    vpc::setHostOptions(o);
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    machine.setTimeLimit(vpc::ticksToNanos(600));
    vpc::setCurrentMachine(&machine);
    vpc::dos().mount('C', {root / "c"}, "HARDDISK");
    vpc::dos().mount('D', {root / "d"}, "TORVA1");
    vpc::dos().setCurrentDrive(start);
    TheShotState().CurrentShot = nullptr;
    Outcome r;
    r.code = vpc::runOnMachine(machine, args, entry);
    r.output = machine.console().output();
    r.filesLeft = vpc::dos().openHandles();
    TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
    vpc::setCurrentMachine(nullptr);
    vpc::setHostOptions({});
    return r;
}

Outcome runInstaller(const fs::path &root) {
    return runOnDrives(root, 'D', {"INSTALL"}, inst::InstallMain);
}

Outcome runPlayer(const fs::path &root) {
    return runOnDrives(root, 'C', {"QVXPLAY", "-P", "TORVA1/"}, QvxMain);
}

TEST(HugeFiles, TheInstallerEndsWithItsOwnMessage) {
    const fs::path root = testsupport::FreshTestFolder("qvx-huge-install");
    fs::create_directories(root / "c");
    fs::copy(fs::path(QVX_BINARY_DIR) / "demo" / "installer" / "disc", root / "d",
             fs::copy_options::recursive);
    struct Case {
        const char *file;
        int code;
        const char *ends;  // the end of the output
    } cases[] = {
        {"README.txt", 0, "Cannot find README.txt\n"},
        // The test sample ends the installer at once, with code 1 and no message.
        {"vokstel.raw", 1, "on Oct 18 1994\n"},
    };
    for (const Case &c : cases) {
        const fs::path file = root / "d" / c.file;
        const fs::path saved = root / "saved";
        fs::copy_file(file, saved, fs::copy_options::overwrite_existing);
        for (std::uint64_t size : kSizes) {
            SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(size) + " bytes");
            sparse(file, size);
            const Outcome r = runInstaller(root);
            EXPECT_EQ(r.code, c.code);
            EXPECT_TRUE(r.output.ends_with(c.ends)) << r.output;
            EXPECT_EQ(r.filesLeft, 0);
        }
        fs::copy_file(saved, file, fs::copy_options::overwrite_existing);
    }
    fs::remove_all(root);
}

TEST(HugeFiles, ThePlayerEndsWithItsOwnMessage) {
    const fs::path root = testsupport::FreshTestFolder("qvx-huge-player");
    fs::create_directories(root / "c");
    fs::create_directories(root / "d" / "TORVA1");
    testsupport::CopyDefaultBanks(root / "c");
    struct Case {
        const char *file;
        const char *ends;
    } cases[] = {
        {"c/melodic.bnk", "MIDI Error: Could not load instruments.\n"},
        {"d/TORVA1/START.SHT", "Failed to find data files.\n"},
    };
    for (const Case &c : cases) {
        const fs::path file = root / c.file;
        const fs::path saved = root / "saved";
        if (fs::exists(file)) fs::copy_file(file, saved, fs::copy_options::overwrite_existing);
        for (std::uint64_t size : kSizes) {
            SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(size) + " bytes");
            sparse(file, size);
            const Outcome r = runPlayer(root);
            EXPECT_TRUE(r.output.ends_with(c.ends)) << r.output;
            EXPECT_EQ(r.filesLeft, 0);
        }
        if (fs::exists(saved)) {
            fs::copy_file(saved, file, fs::copy_options::overwrite_existing);
            fs::remove(saved);
        } else {
            fs::remove(file);
        }
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace faults
