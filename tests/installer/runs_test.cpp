// SPDX-License-Identifier: GPL-3.0-or-later
// Whole installer runs: the ways out of the main menu, a full installation,
// directory checks and de-installation, checked by the files left and the
// exit message.
#include <cstdio>
#include <cstdlib>

#include "common/config.h"
#include "installer_fixture.h"
#include "platform/host/command_runner.h"

namespace installer_test {
namespace {

const std::vector<std::string> kToDirectory = {"Enter", "Esc"};  // Full install, leave the README
// After the directory: its prompt, both system screens, the drive, the CD
// result, the video screens, no joystick, no digital sound, no MIDI, done.
const std::vector<std::string> kRestOfInstall = {"Enter", "Enter", "Enter", "Enter", "Enter",
                                                 "Enter", "Enter", "Esc",   "Down",  "Down",
                                                 "Enter", "Down",  "Enter", "Enter"};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(InstallerRun, EscInMainMenuWritesNothing) {
    put("d/TORVA.CFG", "old");
    EXPECT_EQ(run({"Esc"}), 0);
    EXPECT_NE(output_.find("PC TORVANEX Install v1.72"), std::string::npos);
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    EXPECT_EQ(read("d/TORVA.CFG"), "old");
    expectScreen("end-esc-main-menu");
}

TEST_F(InstallerRun, QuitInstallationRewritesTheConfiguration) {
    put("d/TORVA.CFG", "\r\n[PRODUCT]         TORVANEX\r\n[PROCESSOR]       486 DX\r\n");
    EXPECT_EQ(run({"Up", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"}),
              0);
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    const std::string cfg = read("d/TORVA.CFG");
    EXPECT_NE(cfg.find("[PROCESSOR]       486 DX\r\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("[CD_LETTER]       D\r\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("[DOS_VSN]         5638\r\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("[CLONE]           0"), std::string::npos) << cfg;
    expectScreen("end-quit-installation");
}

TEST_F(InstallerRun, QuitOnAReadOnlyDiscWarnsAndLeavesTheDiscAlone) {
    discWritable_ = false;
    const std::string old = "\r\n[PRODUCT]         TORVANEX\r\n";
    put("d/TORVA.CFG", old);
    EXPECT_EQ(run({"Up", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter",
                   "Enter"}),
              0);
    EXPECT_EQ(read("d/TORVA.CFG"), old);
    for (const auto &e : fs::directory_iterator(root_ / "d"))
        EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
}

TEST_F(InstallerRun, QuitWithoutAConfigurationAsksForTheGameDirectory) {
    const std::vector<std::string> quit = {"Down", "Down", "Down", "Down",
                                           "Down", "Down", "Down", "Enter"};
    fs::create_directories(root_ / "c/GAMES/TORVA");
    // Esc: no configuration anywhere.
    std::vector<std::string> keys = quit;
    keys.insert(keys.end(), {"shot:game-directory", "Esc"});
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    EXPECT_FALSE(exists("c/GAMES/TORVA/TORVA.CFG"));
    EXPECT_FALSE(exists("d/TORVA.CFG"));
    // The default directory accepted: written there.
    keys = quit;
    keys.push_back("Enter");
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_NE(read("c/GAMES/TORVA/TORVA.CFG").find("[CD_LETTER]       D\r\n"), std::string::npos);
    EXPECT_FALSE(exists("d/TORVA.CFG"));
}

TEST_F(InstallerRun, FullInstallationWithTheDefaultDirectory) {
    EXPECT_EQ(run(join(join(kToDirectory, {"Enter"}), kRestOfInstall)), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kInstalled)) << output_;
    for (const char *f : {"HMIDRV.DRV", "HMIDET.DRV", "HMIMDRV.DRV", "DRUM.BNK", "MELODIC.BNK",
                          "TWANG.HMI", "INSTALL.EXE", "INSTALL.DCB", "INSTFONT.RAW", "README.TXT",
                          "QVXPLAY.EXE", "VOKSTEL.RAW"}) {
        bool found = false;
        for (const auto &e : fs::directory_iterator(root_ / "c" / "GAMES" / "TORVA"))
            found = found || vpc::upperCaseForTest(e.path().filename().string()) == f;
        EXPECT_TRUE(found) << f;
    }
    for (const char *n : {"1", "2", "3"})
        EXPECT_EQ(read(std::string("c/GAMES/TORVA/DISK") + n + ".BAT"),
                  std::string("DIR D: >nul:\r\nQVXPLAY -P TORVA") + n + "/ ");
    EXPECT_EQ(read("c/GAMES/TORVA/TORVA.LOG"), "0\tC:\\\r\n1\tGAMES\r\n1\tTORVA \r\n");
    EXPECT_FALSE(exists("c/torva.log"));
    const std::string cfg = read("c/GAMES/TORVA/TORVA.CFG");
    // The default drive reads at no cost: the test rates the top of its scale.
    EXPECT_NE(cfg.find("[CD_SPEED]        32000"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("[DIGITAL]         0 NULL ID: 0  P: 0  I: 0  D: 0"), std::string::npos);
    EXPECT_NE(cfg.find("[MIDI]            0 NULL ID: 0 P: 0  I: 0"), std::string::npos) << cfg;
    EXPECT_FALSE(exists("d/TORVA.CFG"));
    expectScreen("end-full-installation");
}

// An install directory that is the disc's own folder under another name
// (C: on the same folder, GAMES\TORVA a link back to it): every copy is
// refused as a copy onto itself, no file of the disc is cut, and the
// installer says the installation is not complete.
TEST_F(InstallerRun, InstallingOntoTheDiscFolderCutsNoFile) {
    fs::remove_all(root_ / "c");
    fs::create_directory_symlink(root_ / "d", root_ / "c");
    fs::create_directories(root_ / "d" / "GAMES");
    fs::create_directory_symlink("..", root_ / "d" / "GAMES" / "TORVA");
    run(join(join(kToDirectory, {"Enter"}), join(kRestOfInstall, {"Enter"})));
    EXPECT_FALSE(output_.ends_with(kInstalled)) << output_;
    const fs::path disc = fs::path(QVX_BINARY_DIR) / "demo" / "installer" / "disc";
    int compared = 0;
    for (const auto &e : fs::directory_iterator(disc)) {
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(fs::file_size(root_ / "d" / e.path().filename()), e.file_size()) << e.path();
        ++compared;
    }
    EXPECT_GE(compared, 12);
    fs::remove(root_ / "d" / "GAMES" / "TORVA");
    fs::remove(root_ / "c");
}

TEST_F(InstallerRun, InstalledDisk1StartsThePlayerOnTheFirstDisc) {
    ASSERT_EQ(run(join(join(kToDirectory, {"Enter"}), kRestOfInstall)), 0);
    ASSERT_EQ(vpc::dos().setCurrentDrive('C'), 0);
    ASSERT_EQ(vpc::dos().chdir("\\GAMES\\TORVA"), 0);
    std::vector<std::string> started;
    auto player = [&](int argc, char **argv) {
        std::string line;
        for (int i = 0; i < argc; ++i) line += std::string(i ? " " : "") + argv[i];
        std::string dir;
        vpc::dos().currentDirectory('C', dir);
        std::uint8_t attrib = 0;
        started.push_back(line + " in C:\\" + dir +
                          (vpc::dos().attributes("D:\\TORVA1", attrib) == 0 ? ", D:\\TORVA1 there"
                                                                            : ", no D:\\TORVA1"));
        return 0;
    };
    char name[] = "qvxrun", arg[] = "DISK1";
    char *argv[] = {name, arg, nullptr};
    EXPECT_EQ(vpc::BatchRunnerMain(2, argv, player), 0);
    EXPECT_EQ(started,
              std::vector<std::string>{"QVXPLAY -P TORVA1/ in C:\\GAMES\\TORVA, D:\\TORVA1 there"});
}

TEST_F(InstallerRun, GravisCardCopiesPatchFilesAndLoadsThemInTheBatchFiles) {
    // The patch loader and its list come from the demo disc itself.
    vpc::MachineProfile p;
    p.soundCardId = 0xE023;
    p.soundCardIrq = 11;
    // Auto-detect, accept, continue the test, timing NO; "Yes" to MIDI goes
    // straight to the UltraSound port (accepted) and its test.
    std::vector<std::string> keys = join(kToDirectory, {"Enter"});
    keys = join(keys, {"Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Esc",
                       "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});
    EXPECT_EQ(run(keys, p), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kInstalled)) << output_;
    EXPECT_TRUE(exists("c/GAMES/TORVA/LOADPATS.EXE"));
    EXPECT_TRUE(exists("c/GAMES/TORVA/TORPATCH.INI"));
    for (const char *n : {"1", "2", "3"})
        EXPECT_EQ(
            read(std::string("c/GAMES/TORVA/DISK") + n + ".BAT"),
            std::string("DIR D: >nul:\r\nLOADPATS -iTORPATCH.INI\r\n QVXPLAY -P TORVA") + n + "/ ");
    const std::string cfg = read("c/GAMES/TORVA/TORVA.CFG");
    EXPECT_NE(cfg.find("[DIGITAL]         1 GravisUltraSound ID: E023   P: 220   I: 11"),
              std::string::npos)
        << cfg;
    EXPECT_NE(cfg.find("[MIDI]            5 UltraSound ID: A00A P: 220  I: 11"), std::string::npos)
        << cfg;
    // The player reads back what the installer showed.
    std::FILE *f = std::fopen((root_ / "c/GAMES/TORVA/TORVA.CFG").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Config c{};
    ScanPlayerConfig(f, &c);
    std::fclose(f);
    EXPECT_EQ(c.Processor, 486);
    EXPECT_STREQ(c.Bus, "DX");
    EXPECT_EQ(c.CDDrive, 'D');
    EXPECT_EQ(c.DigiEnable, 1);
    EXPECT_EQ(static_cast<std::uint16_t>(c.d_id), 0xE023);
    EXPECT_EQ(c.d_port, 0x220);
    EXPECT_EQ(c.d_irq, 11);
    EXPECT_STREQ(c.d_name, "GravisUltraSound");
    EXPECT_EQ(c.MidiEnable, 5);
    EXPECT_EQ(c.m_port, 0x220);
    EXPECT_STREQ(c.m_name, "UltraSound");
    EXPECT_EQ(c.Clone, 0);
    expectScreen("end-gravis");
    // DISK1 runs the patch loader, which says it has nothing to do, then the player.
    ASSERT_EQ(vpc::dos().setCurrentDrive('C'), 0);
    ASSERT_EQ(vpc::dos().chdir("\\GAMES\\TORVA"), 0);
    int played = 0;
    auto player = [&](int, char **) { return ++played, 0; };
    char name[] = "qvxrun", arg[] = "DISK1";
    char *argv[] = {name, arg, nullptr};
    const std::size_t mark = machine_->console().output().size();
    EXPECT_EQ(vpc::BatchRunnerMain(2, argv, player), 0);
    EXPECT_EQ(played, 1);
    EXPECT_NE(machine_->console().output().find(
                  "TORVA>LOADPATS -iTORPATCH.INI\r\n"
                  "LOADPATS: the virtual UltraSound needs no patches loaded.\r\n",
                  mark),
              std::string::npos)
        << machine_->console().output().substr(mark);
}

TEST_F(InstallerRun, NoneWithAGravisCardSkipsTheMidiQuestion) {
    vpc::MachineProfile p;
    p.soundCardId = 0xE023;
    std::vector<std::string> keys = join(kToDirectory, {"Enter"});
    keys = join(keys, {"Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Esc", "Down",
                       "Down", "Enter", "Enter"});
    EXPECT_EQ(run(keys, p), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kInstalled)) << output_;
    EXPECT_NE(read("c/GAMES/TORVA/TORVA.CFG").find("[MIDI]            0 NULL ID: 0 P: 0  I: 0"),
              std::string::npos);
}

TEST_F(InstallerRun, InvalidDirectoriesAreRefusedAndNothingIsCreated) {
    // D:GAMES (no backslash): beep, stay. Then C:\ABCDEFGHIJ\X: a 10-character element.
    std::vector<std::string> keys = kToDirectory;
    for (int i = 0; i < 14; ++i) keys.push_back("Backspace");
    for (const char *k :
         {"D", "LShift+#27", "G", "A", "M", "E", "S", "Enter", "shot:directory-refused"})
        keys.push_back(k);
    for (int i = 0; i < 7; ++i) keys.push_back("Backspace");
    for (const char *k : {"C",
                          "LShift+#27",
                          "#2B",
                          "A",
                          "B",
                          "C",
                          "D",
                          "E",
                          "F",
                          "G",
                          "H",
                          "I",
                          "J",
                          "#2B",
                          "X",
                          "Enter",
                          "shot-now:invalid-directory",
                          "Esc",
                          "Enter",
                          "Esc"})
        keys.push_back(k);
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    EXPECT_FALSE(exists("c/ABCDEFGHIJ"));
    EXPECT_FALSE(exists("c/GAMES"));
    expectScreen("end-invalid-directory");
}

TEST_F(InstallerRun, DeInstallationAnsweredNAndY) {
    EXPECT_EQ(run(join(join(kToDirectory, {"Enter"}), kRestOfInstall)), 0);
    ASSERT_TRUE(exists("c/GAMES/TORVA/TORVA.LOG"));
    // N: back to the main menu, then Esc.
    vpc::MachineProfile p;
    const std::vector<std::string> toDeinstall = {"Down", "Down", "Down", "Down", "Down", "Down"};
    machine_.reset();
    {
        // Start in the install directory.
        std::vector<std::string> keys =
            join(toDeinstall, {"Enter", "shot:deinstall-question", "N", "Esc"});
        machine_ = nullptr;
        EXPECT_EQ(runIn("C:\\GAMES\\TORVA", keys), 0);
        EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
        EXPECT_TRUE(exists("c/GAMES/TORVA/DISK1.BAT"));
        expectScreen("end-deinstall-n");
    }
    EXPECT_EQ(
        runIn("C:\\GAMES\\TORVA", join(toDeinstall, {"Enter", "Y", "shot:deinstalled", "Enter"})),
        0);
    EXPECT_TRUE(output_.ends_with("\nTORVANEX has been De-installed!\n")) << output_;
    EXPECT_FALSE(exists("c/GAMES/TORVA"));
    EXPECT_FALSE(exists("c/GAMES"));
    expectScreen("end-deinstall-y");
}

TEST_F(InstallerRun, FatalStartUpConditions) {
    struct Case {
        const char *what;
        vpc::MachineProfile profile;
        std::string message;
    };
    vpc::MachineProfile noCd, mono;
    noCd.cdromCount = 0;
    mono.displayCombination = 0x01;
    for (const Case &c :
         {Case{"no CD-ROM", noCd, "\nYou need a CD-ROM to install TORVANEX!.\n\n\n"},
          Case{"no VGA", mono, "\nYou need a VGA or better video card to run TORVANEX.\n\n\n"}}) {
        EXPECT_EQ(run({}, c.profile), 0) << c.what;
        EXPECT_TRUE(output_.ends_with(c.message)) << c.what << ": " << output_;
    }
    fs::remove(root_ / "d" / "README.txt");
    EXPECT_EQ(run({}), 0);
    EXPECT_TRUE(output_.ends_with("Cannot find README.txt\n")) << output_;
    fs::remove(root_ / "d" / "vokstel.raw");
    EXPECT_EQ(run({}), 1);
}

}  // namespace
}  // namespace installer_test

namespace installer_test {
namespace {

TEST_F(InstallerRun, MissingSpeedTestFileShowsTheDiskErrorScreen) {
    fs::remove(root_ / "d" / "TORVA1" / "ZOLLOGO.NXL");
    // CD-ROM Speed Test, drive D:; a key leaves the disk-error line for the
    // main menu (which flushes it), where Esc ends the run.
    EXPECT_EQ(run({"Down", "Down", "Down", "Down", "Enter", "Enter", "Space", "Esc"}), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    EXPECT_FALSE(exists("d/TORVA.CFG"));
}

// The throughput tests measure what the profile says the drive and the
// video memory take.
TEST_F(InstallerRun, SpeedTestsRateTheProfilesSpeeds) {
    const struct { unsigned cd, video; } cases[] = {{300, 4000}, {150, 1500}, {600, 8000}};
    for (const auto &c : cases) {
        vpc::MachineProfile p;
        p.cdromKBps = c.cd;
        p.videoKBps = c.video;
        std::vector<std::string> keys = {"Down", "Down", "Down", "Down", "Enter", "Enter"};
        if (c.cd == 300) keys.push_back("shot:cd-speed");
        keys.push_back("Enter");
        if (c.cd < 283) keys.push_back("Enter");  // the double-speed warning
        keys.insert(keys.end(), {"Down", "Down", "Down", "Enter", "Enter", "Enter"});
        for (int i = 0; i < 7; ++i) keys.push_back("Down");
        keys.push_back("Enter");
        put("d/TORVA.CFG", "");
        EXPECT_EQ(run(keys, p), 0);
        EXPECT_EQ(left_, 0u);
        const std::string cfg = read("d/TORVA.CFG");
        auto value = [&](const std::string &key) {
            const std::size_t at = cfg.find(key);
            return at == std::string::npos ? -1 : std::atoi(cfg.c_str() + at + key.size());
        };
        // Timed in tenths of a second from 18.2 Hz ticks: a tenth of the
        // test's length (3200 KB read, 10240 KB written) and 1 %.
        auto near = [](double rate, double kb) { return rate * (0.1 / (kb / rate) + 0.01); };
        EXPECT_NEAR(value("[CD_SPEED]"), c.cd, near(c.cd, 3200)) << cfg;
        EXPECT_NEAR(value("[VIDEO_SPEED]"), c.video, near(c.video, 10240)) << cfg;
    }
}

TEST_F(InstallerRun, SecondSpeedTestShowsTheFirstResult) {
    vpc::MachineProfile p;
    p.cdromKBps = 150;
    const std::vector<std::string> speedTest = {"Down", "Down", "Down", "Down", "Enter", "Enter"};
    std::vector<std::string> keys = speedTest;
    keys.insert(keys.end(), {"Enter", "Enter"});  // result, then the double-speed warning
    keys.insert(keys.end(), speedTest.begin(), speedTest.end());
    keys.insert(keys.end(), {"Enter", "Enter"});
    for (int i = 0; i < 7; ++i) keys.push_back("Down");
    keys.push_back("Enter");  // Quit Installation: TORVA.CFG is there, written anew
    put("d/TORVA.CFG", "");
    EXPECT_EQ(run(keys, p), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    const std::string cfg = read("d/TORVA.CFG");
    EXPECT_NE(cfg.find("[CD_SPEED]        150"), std::string::npos) << cfg;
}

}  // namespace
}  // namespace installer_test
