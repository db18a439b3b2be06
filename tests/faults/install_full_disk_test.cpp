// SPDX-License-Identifier: GPL-3.0-or-later
// A full installation over an earlier one onto a hard disk with no room
// left: the batch files, the install log and TORVA.CFG of the earlier
// installation stay as they were, and the installer says the files could not
// be written (a warning it waits on after the copies and after TORVA.CFG).
#include "installer/installer_fixture.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = TempFolder();
        fs::remove_all(root_);
        fs::create_directories(root_ / "c");
        fs::copy(fs::path(QVX_BINARY_DIR) / "demo" / "installer" / "disc", root_ / "d",
                 fs::copy_options::recursive);
    }
    void TearDown() override {
        vpc::setCurrentMachine(nullptr);
        fs::remove_all(root_);
    }
    static fs::path TempFolder() {
        return fs::temp_directory_path() /
               ("qvx-faults-install-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void put(const fs::path &rel, const std::string &bytes) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }
    std::string read(const fs::path &rel) {
        std::ifstream in(root_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the installer from D: with C: limited to `freeBytes`, typing the
    // keys one at a time whenever it waits for one. Returns the keys left.
    std::size_t run(const std::vector<std::string> &keys, std::uint64_t freeBytes) {
        vpc::HeadlessHost host;
        vpc::Machine machine(host);
        machine.setTimeLimit(vpc::ticksToNanos(60 * 600));
        vpc::setCurrentMachine(&machine);
        vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
        vpc::dos().mount('D', {root_ / "d"}, "TORVA1");
        vpc::dos().setCurrentDrive('D');
        vpc::dos().setFreeSpace('C', freeBytes);
        std::deque<std::string> pending(keys.begin(), keys.end());
        machine.events().addPeriodic(20, [&] {
            if (pending.empty() || !inst::WaitingForKey || vpc::biosPeekKey()) return;
            auto k = vpc::scanKeyByName(pending.front());
            pending.pop_front();
            ASSERT_TRUE(k.has_value());
            vpc::keyboard().pressKey(*k);
            machine.events().addAt(machine.now() + vpc::ticksToNanos(1),
                                   [k] { vpc::keyboard().releaseKey(*k); });
        });
        vpc::runOnMachine(machine, {"INSTALL"}, inst::InstallMain);
        output_ = machine.console().output();
        filesLeft_ = vpc::dos().openHandles();
        vpc::setCurrentMachine(nullptr);
        return pending.size();
    }

    fs::path root_;
    std::string output_;
    int filesLeft_ = 0;
};

TEST_F(FullDisk, AnInstallationOntoAFullDiskKeepsTheEarlierFilesAndSaysSo) {
    const char *dir = "c/GAMES/TORVA/";
    const std::string kept[] = {"DISK1.BAT", "DISK2.BAT", "DISK3.BAT", "TORVA.LOG", "TORVA.CFG"};
    for (const std::string &f : kept) put(dir + f, "earlier " + f);
    // Full installation to the default directory (as the installer's own
    // run tests type it), then the two warnings, then the last prompt. On
    // the full disk the completion box is not shown (its key is left) and
    // the installer does not say it succeeded.
    const std::vector<std::string> keys = {
        "Enter", "Esc",  "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
        "Esc",   "Down", "Down",  "Enter", "Down",  "Enter", "Enter", "Enter", "Enter"};
    EXPECT_EQ(run(keys, 0), 1u) << "a warning was not shown";
    EXPECT_TRUE(output_.ends_with(installer_test::kTerminated)) << output_;
    for (const std::string &f : kept) EXPECT_EQ(read(dir + f), "earlier " + f) << f;
    EXPECT_EQ(filesLeft_, 0);
    EXPECT_FALSE(fs::exists(root_ / "c" / "torva.log"));

    // The same keys with room on the disk: two keys are left over, so the
    // two were the warnings, and the completion box took one.
    EXPECT_EQ(run(keys, 1u << 30), 2u);
    EXPECT_EQ(read(std::string(dir) + "DISK1.BAT"), "DIR D: >nul:\r\nQVXPLAY -P TORVA1/ ");
    EXPECT_TRUE(output_.ends_with(installer_test::kInstalled)) << output_;
}

// The game files of an earlier installation stay whole when copies over them
// fail for want of room: each copy goes to a temporary file first, which takes
// the file's name only once it is complete.
TEST_F(FullDisk, AFailedReinstallationKeepsTheEarlierGameFiles) {
    const fs::path dir = root_ / "c" / "GAMES" / "TORVA";
    const fs::path disc = fs::path(QVX_BINARY_DIR) / "demo" / "installer" / "disc";
    const char *files[] = {"HMIDRV.DRV",   "HMIDET.DRV", "HMIMDRV.DRV", "DRUM.BNK",
                           "MELODIC.BNK",  "TWANG.HMI",  "INSTALL.EXE", "INSTALL.DCB",
                           "INSTFONT.RAW", "README.TXT", "QVXPLAY.EXE", "VOKSTEL.RAW"};
    for (const char *f : files) put(fs::path("c/GAMES/TORVA") / f, std::string("earlier ") + f);
    const std::vector<std::string> keys = {
        "Enter", "Esc",  "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
        "Esc",   "Down", "Down",  "Enter", "Down",  "Enter", "Enter", "Enter", "Enter"};
    // Room for some of the files, not for all.
    run(keys, 70 * 1024);
    int kept = 0, replaced = 0;
    for (const char *f : files) {
        SCOPED_TRACE(f);
        const std::string now = read(fs::path("c/GAMES/TORVA") / f);
        std::string fresh;
        for (const auto &e : fs::directory_iterator(disc))
            if (vpc::upperCaseForTest(e.path().filename().string()) == f) {
                std::ifstream in(e.path(), std::ios::binary);
                fresh.assign(std::istreambuf_iterator<char>(in), {});
            }
        ASSERT_FALSE(fresh.empty());
        if (now == std::string("earlier ") + f)
            ++kept;
        else if (now == fresh)
            ++replaced;
        else
            ADD_FAILURE() << "cut to " << now.size() << " of " << fresh.size() << " bytes";
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
    for (const auto &e : fs::recursive_directory_iterator(root_ / "c"))
        EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
    EXPECT_EQ(filesLeft_, 0);
}

}  // namespace
}  // namespace faults
