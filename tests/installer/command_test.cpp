// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in command interpreter and the batch runner on confined drives.
#include "platform/dos/command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/host/command_runner.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/host/runner.h"
#include "platform/host/setup.h"
#include "platform/input/bios_keyboard.h"
#include "platform/input/keyboard.h"
#include "platform/input/scan_keys.h"
#include "platform/machine/machine.h"
#include "platform/machine/time.h"

namespace installer_test {
namespace {

namespace fs = std::filesystem;

class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("qvx-command-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char *d : {"c", "d1", "d2"}) fs::create_directories(root_ / d);
        machine_ = std::make_unique<vpc::Machine>(host_);
        machine_->setTimeLimit(vpc::ticksToNanos(6000));
        vpc::setCurrentMachine(machine_.get());
        vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
        vpc::dos().mount('D', {root_ / "d1", root_ / "d2"}, "TORVA");
        vpc::dos().setCurrentDrive('C');
    }
    void TearDown() override {
        vpc::setCurrentMachine(nullptr);
        fs::remove_all(root_);
    }
    void put(const fs::path &rel, const std::string &bytes) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }
    std::string read(const fs::path &rel) {
        std::ifstream in(root_ / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string console() { return machine_->console().output(); }

    fs::path root_;
    vpc::HeadlessHost host_;
    std::unique_ptr<vpc::Machine> machine_;
};

TEST_F(Commands, CopyDelCdAndRedirection) {
    put("d1/A.TXT", "alpha");
    put("d1/B.TXT", "beta");
    put("c/GAMES/keep", "");
    EXPECT_EQ(vpc::runCommand("copy D:\\A.TXT C:\\GAMES >nul:"), 0);
    EXPECT_EQ(read("c/GAMES/A.TXT"), "alpha");
    EXPECT_EQ(vpc::runCommand("copy D:\\*.TXT C:\\GAMES\\ "), 0);
    EXPECT_EQ(read("c/GAMES/B.TXT"), "beta");
    EXPECT_NE(console().find("        2 file(s) copied\r\n"), std::string::npos) << console();
    machine_->console().clearOutput();
    EXPECT_EQ(vpc::runCommand("cd GAMES"), 0);
    EXPECT_EQ(vpc::runCommand("del *.TXT >nul:"), 0);
    EXPECT_FALSE(fs::exists(root_ / "c/GAMES/A.TXT"));
    EXPECT_TRUE(fs::exists(root_ / "c/GAMES/keep"));
    EXPECT_EQ(vpc::runCommand("cd.."), 0);
    EXPECT_EQ(vpc::runCommand("dir D: >nul:"), 0);
    EXPECT_EQ(console(), "");  // everything went to the null device
    EXPECT_EQ(vpc::runCommand("cd \\"), 0);
    EXPECT_EQ(vpc::runCommand("copy NOPE.TXT C:\\ >nul:"), 1);
}

TEST_F(Commands, PathsStayInsideTheirDrive) {
    put("c/A.TXT", "x");
    EXPECT_EQ(vpc::runCommand("copy A.TXT ..\\..\\OUT.TXT >nul:"), 1);
    EXPECT_FALSE(fs::exists(root_ / "OUT.TXT"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "OUT.TXT"));
}

TEST_F(Commands, TheDiscCannotBeChangedFromABatchFile) {
    put("d1/TITLE1.LBM", "picture");
    put("c/WRITE.BAT",
        "DEL D:\\TITLE1.LBM\r\nECHO a >D:\\TITLE1.LBM\r\nMD D:\\NEW\r\n"
        "COPY C:\\WRITE.BAT D:\\\r\n");
    vpc::runBatchFile("WRITE");
    EXPECT_EQ(read("d1/TITLE1.LBM"), "picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "d1"), {}), 1);
    EXPECT_NE(console().find("Access denied\r\n"), std::string::npos) << console();
    EXPECT_NE(console().find("File creation error\r\n"), std::string::npos) << console();
    EXPECT_NE(console().find("Unable to create directory\r\n"), std::string::npos) << console();
    EXPECT_NE(console().find("        0 file(s) copied\r\n"), std::string::npos) << console();
}

// A batch file is kept by its full path: lines that change the drive or the
// directory do not lose it, and a batch file it names is found where the
// line ran.
TEST_F(Commands, ABatchFileIsKeptByItsFullPath) {
    put("c/GAMES/DRV.BAT", "@ECHO OFF\r\nD:\r\nECHO on d\r\nC:\r\nCD \\\r\nECHO at root\r\n");
    put("c/GAMES/HOP.BAT", "@ECHO OFF\r\nCD \\\r\nD:\r\nNEXT\r\n");
    put("d1/NEXT.BAT", "@ECHO OFF\r\nECHO next on d\r\n");
    struct Case {
        const char *batch, *out;
    } cases[] = {
        {"DRV", "on d\r\nat root\r\n"},
        {"C:DRV.BAT", "on d\r\nat root\r\n"},
        {"C:\\GAMES\\DRV", "on d\r\nat root\r\n"},
        {"HOP", "next on d\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.batch);
        machine_->console().clearOutput();
        ASSERT_EQ(vpc::dos().setCurrentDrive('C'), 0);
        ASSERT_EQ(vpc::dos().chdir("C:\\GAMES"), 0);
        EXPECT_EQ(vpc::runBatchFile(c.batch), 0);
        EXPECT_EQ(console(), c.out);
    }
}

// Naming a batch file in a batch file hands control to it for good: no later
// line runs, and batch files that run themselves or each other loop without
// recursion until the time limit or the host's quit request ends them.
TEST_F(Commands, ABatchFileNamedInABatchFileTakesItsPlace) {
    put("c/FIRST.BAT", "@ECHO OFF\r\nECHO before\r\nSECOND\r\nECHO after\r\n");
    put("c/SECOND.BAT", "@ECHO OFF\r\nECHO in second\r\n");
    EXPECT_EQ(vpc::runBatchFile("FIRST"), 0);
    EXPECT_EQ(console(), "before\r\nin second\r\n");

    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"itself", {{"c/LOOP.BAT", "@ECHO OFF\r\nECHO pass\r\nLOOP.BAT\r\nECHO never\r\n"}}},
        {"each other",
         {{"c/LOOP.BAT", "@ECHO OFF\r\nECHO pass\r\nOTHER\r\nECHO never\r\n"},
          {"c/OTHER.BAT", "@ECHO OFF\r\nLOOP\r\nECHO never\r\n"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[file, text] : c.files) put(file, text);
        for (bool quit : {false, true}) {
            machine_ = std::make_unique<vpc::Machine>(host_);
            vpc::setCurrentMachine(machine_.get());
            vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
            vpc::dos().setCurrentDrive('C');
            if (quit)
                machine_->events().addAt(vpc::ticksToNanos(30),
                                         [this] { machine_->requestQuit(); });
            else
                machine_->setTimeLimit(vpc::ticksToNanos(60));
            vpc::runOnMachine(*machine_, {"COMMAND"},
                              [](int, char **) { return vpc::runBatchFile("LOOP"); });
            const std::string out = console();
            EXPECT_EQ(out.find("never"), std::string::npos);
            // About a millisecond of virtual time for each line.
            const auto passes = static_cast<long>(std::count(out.begin(), out.end(), 'p'));
            const long expected = quit ? 500 : 1000;
            EXPECT_GT(passes * static_cast<long>(c.files.size() + 2), expected / 2) << passes;
            EXPECT_LT(passes, expected) << passes;
            EXPECT_LE(machine_->ticks(), quit ? 31 : 60);
            EXPECT_EQ(vpc::dos().openHandles(), 0);
        }
    }
}

// A batch line is read whole; past DOS's 127-character command line it is cut
// and the rest dropped, never run as a command of its own.
TEST_F(Commands, ALongBatchLineIsCutAndItsRestDropped) {
    put("c/VICTIM.TXT", "keep");
    put("c/LONG.BAT", "@ECHO OFF\r\nECHO " + std::string(250, 'A') + "DEL VICTIM.TXT\r\n" +
                          "ECHO " + std::string(4000, 'B') + "\r\nECHO next\r\n");
    EXPECT_EQ(vpc::runBatchFile("LONG"), 0);
    EXPECT_EQ(read("c/VICTIM.TXT"), "keep");
    EXPECT_EQ(console(), std::string(122, 'A') + "\r\n" + std::string(122, 'B') + "\r\nnext\r\n");
}

// COPY onto the file itself, however spelt, copies nothing of it and says so.
TEST_F(Commands, CopyOntoItselfUnderAnySpellingIsRefused) {
    put("c/A.TXT", "alpha");
    put("c/B.TXT", "beta");
    put("c/X.TXT", "x-ray");
    fs::create_directories(root_ / "c" / "SUB");
    vpc::dos().mount('E', {root_ / "c"}, "SAME");  // another drive on the same folder
    const char *lines[] = {"COPY *.TXT C:\\",           "COPY X.TXT .\\X.TXT",
                           "COPY X.TXT C:X.TXT",        "COPY X.TXT C:\\X.TXT",
                           "COPY X.TXT SUB\\..\\X.TXT", "COPY X.TXT E:\\X.TXT",
                           "COPY E:\\X.TXT C:\\",       "COPY x.txt X.TXT"};
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        machine_->console().clearOutput();
        EXPECT_EQ(vpc::runCommand(line), 1);
        EXPECT_NE(console().find("File cannot be copied onto itself\r\n"), std::string::npos)
            << console();
        EXPECT_NE(console().find("        0 file(s) copied\r\n"), std::string::npos) << console();
        EXPECT_EQ(read("c/A.TXT"), "alpha");
        EXPECT_EQ(read("c/B.TXT"), "beta");
        EXPECT_EQ(read("c/X.TXT"), "x-ray");
    }
    // A copy to another file still works.
    EXPECT_EQ(vpc::runCommand("COPY X.TXT SUB >nul"), 0);
    EXPECT_EQ(read("c/SUB/X.TXT"), "x-ray");
}

TEST_F(Commands, AMissingProgramAnswersAsDos) {
    EXPECT_EQ(vpc::runCommand("LOADPATS -iTORPATCH.INI"), 1);
    EXPECT_EQ(console(), "Bad command or file name\r\n");
    machine_->console().clearOutput();
    EXPECT_EQ(vpc::runCommand("LOADPATS -iTORPATCH.INI >nul:"), 1);
    EXPECT_EQ(console(), "");
}

TEST_F(Commands, BatchRunnerPlaysOnAndChangesDiscs) {
    put("d1/TORVA1/x", "");
    put("d2/TORVA2/x", "");
    for (int disk = 1; disk <= 2; ++disk)
        put("c/DISK" + std::to_string(disk) + ".BAT",
            "DIR D: >nul:\r\nQVXPLAY -P TORVA" + std::to_string(disk) + "/ ");
    std::vector<std::string> seen;
    auto player = [&](int argc, char **argv) {
        std::string line;
        for (int i = 0; i < argc; ++i) line += std::string(i ? " " : "") + argv[i];
        std::uint8_t attrib = 0;
        const std::string dataDir = std::string("D:\\") + (argc > 2 ? argv[2] : "");
        line += vpc::dos().attributes(dataDir.substr(0, dataDir.size() - 1), attrib) == 0
                    ? " found"
                    : " missing";
        seen.push_back(line);
        if (seen.size() == 1)
            vpc::conWrite("Disk One Complete.\nInsert Disk Two and type 'DISK2' <Return> to play.");
        return 0;
    };
    machine_->events().addAt(vpc::ticksToNanos(30),
                             [] { vpc::keyboard().pressKey(vpc::scan::kEnter); });
    machine_->events().addAt(vpc::ticksToNanos(31),
                             [] { vpc::keyboard().releaseKey(vpc::scan::kEnter); });
    char name[] = "qvxrun", arg[] = "DISK1";
    char *argv[] = {name, arg, nullptr};
    EXPECT_EQ(vpc::BatchRunnerMain(2, argv, player), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "QVXPLAY -P TORVA1/ found");
    EXPECT_EQ(seen[1], "QVXPLAY -P TORVA2/ found");
    EXPECT_NE(console().find("Disc 2 is in drive D:. Press a key to run DISK2."), std::string::npos)
        << console();
}

// With a script per disc the runner needs no one at the keyboard: each
// disc's script starts with its batch file, and what a program left
// allocated, and its critical-error handler, go when it ends.
TEST_F(Commands, BatchRunnerFeedsDiscScriptsAndFreesWhatAProgramLeft) {
    put("c/DISK1.BAT", "QVXPLAY -P TORVA1/\r\n");
    put("c/DISK2.BAT", "QVXPLAY -P TORVA2/\r\n");
    put("c/one.txt", "# disc one: nothing to type\n");
    put("c/two.txt", "20 key Enter\n");
    put("d2/TORVA2/x", "");
    vpc::HostOptions o;
    o.discScripts = {(root_ / "c/one.txt").string(), (root_ / "c/two.txt").string()};
    vpc::setHostOptions(o);
    const std::size_t blocks = machine_->memory().blocksInUse();
    std::vector<std::int64_t> started, keyAt;
    int criticalCalls = 0;
    auto player = [&](int, char **) {
        started.push_back(machine_->ticks());
        std::uint16_t seg = 0, largest = 0;
        vpc::dos().allocate(100, seg, largest);  // never freed
        vpc::dos().setCriticalHandler(
            [&](std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {
                ++criticalCalls;
                return vpc::CriticalAction::Fail;
            });
        if (started.size() == 1) {
            machine_->events().addAt(machine_->now() + vpc::ticksToNanos(300), [] {});
            while (machine_->ticks() < started[0] + 300) machine_->idle();
            vpc::conWrite("Insert Disk Two and type 'DISK2' <Return> to play.");
        } else {
            vpc::biosReadKey();
            keyAt.push_back(machine_->ticks());
        }
        return 0;
    };
    char name[] = "qvxrun", arg[] = "DISK1";
    char *argv[] = {name, arg, nullptr};
    EXPECT_EQ(vpc::BatchRunnerMain(2, argv, player), 0);
    vpc::setHostOptions({});
    ASSERT_EQ(started.size(), 2u);
    ASSERT_EQ(keyAt.size(), 1u);
    // Disc two's tick 20 counts from its own start, not from power-on.
    EXPECT_GE(keyAt[0], started[1] + 20);
    EXPECT_LE(keyAt[0], started[1] + 23);
    EXPECT_EQ(machine_->memory().blocksInUse(), blocks);
    // The program's critical-error handler went with it.
    vpc::dos().setDriveReady('D', false);
    EXPECT_LT(vpc::dosOpen("D:\\TORVA2\\x", 0), 0);
    EXPECT_EQ(criticalCalls, 0);
}

TEST_F(Commands, AQuitRequestEndsTheBatchRunnerAtTheDiscChange) {
    // Disc one's player asks for disc two and ends; the runner waits for the
    // key that confirms the disc, and a signal comes instead.
    put("c/DISK1.BAT", "QVXPLAY -P TORVA1/\r\n");
    put("d2/TORVA2/x", "");
    bool playerQuitCalled = false;
    int runs = 0;
    auto player = [&](int, char **) {
        ++runs;
        vpc::pc().setQuitHandler([&] { playerQuitCalled = true; });
        vpc::conWrite("Insert Disk Two and type 'DISK2' <Return> to play.");
        return 0;
    };
    machine_->setTimeLimit(vpc::ticksToNanos(2000));
    machine_->events().addAt(vpc::ticksToNanos(100), [] { vpc::noteQuitSignal(); });
    const int code = vpc::runOnMachine(*machine_, {"qvxrun", "DISK1"}, [&](int n, char **v) {
        return vpc::BatchRunnerMain(n, v, player);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(runs, 1);
    EXPECT_LT(machine_->ticks(), 110);
    EXPECT_FALSE(playerQuitCalled);  // the player's way out went with it
    EXPECT_NE(console().find("Press a key to run DISK2"), std::string::npos) << console();
    // The runner ended on the signal without taking it; a machine takes it
    // here, so that the cases after this one do not start with it.
    vpc::runOnMachine(*machine_, {"X"}, [](int, char **) { return vpc::pc().idle(), 0; });
    EXPECT_FALSE(vpc::quitSignalPending());
}

TEST_F(Commands, BatchRunnerRefusesADiscScriptThatDoesNotParse) {
    put("c/DISK1.BAT", "QVXPLAY -P TORVA1/\r\n");
    put("c/bad.txt", "10 key Entr\n");
    vpc::HostOptions o;
    o.discScripts = {(root_ / "c/bad.txt").string()};
    vpc::setHostOptions(o);
    int runs = 0;
    char name[] = "qvxrun", arg[] = "DISK1";
    char *argv[] = {name, arg, nullptr};
    EXPECT_EQ(vpc::BatchRunnerMain(2, argv, [&](int, char **) { return ++runs, 0; }), 2);
    vpc::setHostOptions({});
    EXPECT_EQ(runs, 0);
}

TEST_F(Commands, BatchRunnerStopsWhenTheSetHasNoSuchDisc) {
    put("c/DISK2.BAT", "QVXPLAY -P TORVA2/\r\n");
    int runs = 0;
    auto player = [&](int, char **) {
        ++runs;
        vpc::conWrite("Insert Disk Three and type 'DISK3' <Return> to play.");
        return 0;
    };
    char name[] = "qvxrun", arg[] = "disk2.bat";
    char *argv[] = {name, arg, nullptr};
    EXPECT_EQ(vpc::BatchRunnerMain(2, argv, player), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(console().find("There is no disc 3 for drive D:"), std::string::npos) << console();
}

// --start-dir: the drive and directory a program starts in.
TEST_F(Commands, StartDirectory) {
    put("d1/TORVA1/x", "");
    struct Case {
        const char *option;
        bool ok;
        char drive;
        const char *dir;
    };
    for (const Case &c :
         {Case{"--start-dir=D:\\", true, 'D', ""},
          Case{"--start-dir=d:\\TORVA1", true, 'D', "TORVA1"},
          Case{"--start-dir=D:\\NOPE", false, 0, ""}, Case{"--start-dir=Q:\\", false, 0, ""}}) {
        char arg0[] = "qvxrun";
        std::string opt = c.option;
        std::string c1 = "--drive=C:" + (root_ / "c").string();
        std::string d1 = "--drive=D:" + (root_ / "d1").string();
        char *argv[] = {arg0, c1.data(), d1.data(), opt.data()};
        vpc::ParsedCommandLine cl = vpc::parseHostOptions(4, argv);
        ASSERT_TRUE(cl.error.empty()) << cl.error;
        vpc::Machine m(host_);
        vpc::setCurrentMachine(&m);
        std::string err;
        EXPECT_EQ(vpc::setUpMachine(m, cl.options, err), c.ok) << c.option << " " << err;
        if (c.ok) {
            std::string dir;
            EXPECT_EQ(vpc::dos().currentDrive(), c.drive) << c.option;
            EXPECT_EQ(vpc::dos().currentDirectory(0, dir), 0);
            for (char &ch : dir)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(dir, c.dir) << c.option;
        } else {
            EXPECT_NE(err.find("no such drive or directory"), std::string::npos) << err;
        }
        vpc::setCurrentMachine(machine_.get());
    }
    char arg0[] = "qvxrun", bad[] = "--start-dir=GAMES";
    char *argv[] = {arg0, bad};
    EXPECT_NE(vpc::parseHostOptions(2, argv).error.find("--start-dir expects"), std::string::npos);
}

}  // namespace
}  // namespace installer_test
