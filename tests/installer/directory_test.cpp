// SPDX-License-Identifier: GPL-3.0-or-later
// The directory prompts: the log of the directories an accepted installation
// directory made, and the names the game-directory prompt takes.
#include <algorithm>

#include "installer_fixture.h"

namespace installer_test {
namespace {

// Backspaces over the default directory, then the keys of `dir`.
std::vector<std::string> TypeDirectory(std::vector<std::string> keys, const std::string &dir) {
    for (int i = 0; i < 14; ++i) keys.push_back("Backspace");
    for (char c : dir) {
        if (c == ':')
            keys.push_back("LShift+#27");
        else if (c == '\\')
            keys.push_back("#2B");
        else
            keys.push_back(std::string(1, c));
    }
    keys.push_back("Enter");
    return keys;
}

TEST_F(InstallerRun, LogOfAnAcceptedDirectoryStaysWhenTheRunEndsWithEsc) {
    // Full install, the README, the default directory accepted, its prompt
    // and the first system screen left with Esc, then Esc in the main menu.
    EXPECT_EQ(run({"Enter", "Esc", "Enter", "Esc", "Esc"}), 0);
    EXPECT_EQ(left_, 0u);
    EXPECT_TRUE(output_.ends_with(kTerminated)) << output_;
    EXPECT_TRUE(exists("c/GAMES/TORVA"));
    EXPECT_EQ(read("c/TORVA.LOG"), "0\tC:\\\r\n1\tGAMES\r\n1\tTORVA \r\n");
}

TEST_F(InstallerRun, GameDirectoryPromptTakesWhatTheInstallationPromptTakes) {
    const std::vector<std::string> quit = {"Down", "Down", "Down", "Down",
                                           "Down", "Down", "Down", "Enter"};
    for (const char *dir : {"GAMES/ABCDEFGH", "ABCDEFGH/X", "A/B"}) {
        fs::create_directories(root_ / "c" / dir);
        std::string dos = std::string("C:\\") + dir;
        std::replace(dos.begin(), dos.end(), '/', '\\');
        EXPECT_EQ(run(TypeDirectory(quit, dos)), 0) << dir;
        EXPECT_EQ(left_, 0u) << dir;
        EXPECT_TRUE(output_.ends_with(kTerminated)) << dir << ": " << output_;
        EXPECT_NE(read(fs::path("c") / dir / "TORVA.CFG").find("[CD_LETTER]       D\r\n"),
                  std::string::npos)
            << dir;
    }
}

}  // namespace
}  // namespace installer_test
