// SPDX-License-Identifier: GPL-3.0-or-later
// The screens that matter, each reached by keys on the default machine and
// compared with its reference picture (tests/installer/screens/).
#include "installer_fixture.h"
#include "platform/host/png.h"

namespace installer_test {
namespace {

struct ScreenRun {
    const char *what;
    std::vector<std::string> keys;
    vpc::MachineProfile profile = {};
};

TEST_F(InstallerRun, ScreensMatchTheirReferences) {
    const std::vector<std::string> fiveDown = {"Down", "Down", "Down", "Down", "Down"};
    std::vector<std::string> joystick = fiveDown;
    // Calibrate: upper left and fire, lower right and fire; then hold up and
    // right with both buttons down on the test screen.
    for (const char *k : {"Enter", "Enter", "joy:-100 -100", "joy:-100 -100 A", "joy:-100 -100",
                          "joy:100 100", "joy:100 100 A", "joy:100 100", "joy:100 -100 A B",
                          "shot:joystick-arrows", "Enter", "Esc"})
        joystick.push_back(k);
    vpc::MachineProfile sevenDrives;
    sevenDrives.cdromCount = 7;
    sevenDrives.cdromFirst = 'D';
    const ScreenRun runs[] = {
        {"main menu", {"shot:main-menu", "Esc"}},
        // Full install: README left, directory accepted, under its prompt.
        {"system configuration",
         {"Enter", "Esc", "Enter", "Enter", "shot:system-config", "Esc", "Esc"}},
        {"README pager",
         {"Down", "Enter", "shot:readme-first", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn",
          "shot:readme-last", "Esc", "Esc"}},
        // Audio Configuration, auto-detect, accept the card.
        {"sound test",
         {"Down", "Down", "Enter", "Enter", "Enter", "shot:sound-test", "Esc", "Esc", "Esc"}},
        {"card list",
         {"Down", "Down", "Enter", "Down", "Enter", "Down", "Down", "Down", "shot:card-list", "Esc",
          "Esc", "Esc"}},
        {"audio timing",
         {"Down", "Down", "Enter", "Enter", "Enter", "Enter", "Up", "shot:audio-timing", "Enter",
          "Esc", "Esc"}},
        {"joystick", joystick},
        // CD-ROM Speed Test with seven drive letters: six drives offered.
        {"drive menu",
         {"Down", "Down", "Down", "Down", "Enter", "shot:drive-menu-seven-letters", "Esc", "Esc"},
         sevenDrives},
        // Audio Configuration, no digital sound, MIDI yes, FM, change the port.
        {"hexadecimal port editor",
         {"Down", "Down", "Enter", "Down", "Down", "Enter", "Enter", "Enter", "Esc", "2", "2",
          "wait:4", "shot:hex-port-editor", "Enter", "shot:fm-port-changed", "Enter", "Esc", "Esc",
          "Esc"}},
    };
    for (const ScreenRun &r : runs) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(run(r.keys, r.profile), 0);
        EXPECT_EQ(left_, 0u);
        EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    }
}

}  // namespace
}  // namespace installer_test

namespace installer_test {
namespace {

// The program as started from the command line, headless with an input
// script: its screenshot of the main menu is the reference picture.
TEST_F(InstallerRun, ScriptedHeadlessProgramShowsTheSameMainMenu) {
    const fs::path shot = root_ / "main.png", script = root_ / "script.txt";
    std::ofstream(script) << "120 screenshot " << shot.string() << "\n130 key Esc\n";
    std::vector<std::string> args = {"qvxinstall",
                                     "--headless",
                                     "--max-ticks=2000",
                                     "--drive=C:" + (root_ / "c").string(),
                                     "--drive=D:" + (root_ / "d").string(),
                                     "--start-dir=D:\\",
                                     "--script=" + script.string()};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    const int code = vpc::runProgram(static_cast<int>(args.size()), argv.data(), "qvxinstall",
                                     inst::InstallMain);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(out.ends_with(kTerminated)) << out;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(vpc::readPng(shot.string(), w, h, pixels));
    expectScreenMatches("main-menu", vpc::FrameView{w, h, pixels});
    EXPECT_FALSE(exists("d/TORVA.CFG"));
}

}  // namespace
}  // namespace installer_test
