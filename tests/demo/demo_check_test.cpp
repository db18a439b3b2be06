// SPDX-License-Identifier: GPL-3.0-or-later
// The movie checker reads the built demo discs and finds nothing wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(DemoCheck, TheDemoPassesTheMovieCheckerClean) {
    const fs::path bin = fs::path(QVX_BINARY_DIR) / "bin/qvxtool";
    const fs::path demo = fs::path(QVX_BINARY_DIR) / "demo";
    std::string cmd = "'" + bin.string() + "' check";
    for (const char *d : {"disc1", "disc2", "disc3"}) cmd += " '" + (demo / d).string() + "'";
    cmd += " 2>&1";
    std::string out;
    std::FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_NE(out.find(" 0 errors, 0 warnings"), std::string::npos) << out;
}
