// SPDX-License-Identifier: GPL-3.0-or-later
// The data folder is found beside the program, in an installed tree and in a
// build folder, and nowhere else.
#include "platform/host/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/host/quick_save.h"

namespace {

namespace fs = std::filesystem;

TEST(DataDir, InstalledTreeThenBuildFolderAndNothingElse) {
    const fs::path root = fs::temp_directory_path() / ("qvx-data-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char *dir : {"usr/bin", "usr/share/qvx/banks", "usr/share/qvx/demo", "build/bin",
                            "build/banks", "build/demo", "bare/bin"})
        fs::create_directories(root / dir);
    EXPECT_EQ(vpc::dataDirFor(root / "usr/bin/qvxplay"), root / "usr/share/qvx");
    EXPECT_EQ(vpc::dataDirFor(root / "build/bin/qvxplay"), root / "build");
    EXPECT_EQ(vpc::dataDirFor(root / "bare/bin/qvxplay"), fs::path());
    fs::remove_all(root);
    // The test program itself runs from the build folder's bin/.
    EXPECT_EQ(vpc::dataDir(), fs::path(QVX_BINARY_DIR));
}

// The user's data folder follows the XDG rule: a relative XDG_DATA_HOME is
// invalid and ignored, for the games and the saves alike.
TEST(DataDir, UserDataHomeTakesOnlyAnAbsoluteXdgDataHome) {
    struct Case {
        std::optional<std::string> xdg, home;
        fs::path want;
    } cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg"},
        {"relative/xdg", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {std::nullopt, "/home/u", "/home/u/.local/share"},
        {"relative/xdg", std::nullopt, fs::path()},
    };
    auto get = [](const char *name) {
        const char *v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto oldXdg = get("XDG_DATA_HOME"), oldHome = get("HOME");
    auto set = [](const char *name, const std::optional<std::string> &v) {
        v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    };
    for (const Case &c : cases) {
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        EXPECT_EQ(vpc::userDataHome(), c.want);
        if (!c.want.empty()) {
            EXPECT_EQ(vpc::saveDirectory(), c.want / "qvx" / "saves");
        }
    }
    set("XDG_DATA_HOME", oldXdg);
    set("HOME", oldHome);
}

}  // namespace
