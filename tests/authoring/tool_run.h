// SPDX-License-Identifier: GPL-3.0-or-later
// Running qvxtool and the player from the authoring tests: a command line
// through the shell, its exit status and everything it printed, and a
// scratch folder for each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace authoring {

struct Ran {
    int status = -1;
    std::string output;  // standard output and error
};

// Runs `cmd` with /bin/sh; its standard error joins its standard output.
inline Ran Shell(const std::string &cmd) {
    Ran r;
    if (std::FILE *p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, got);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

inline std::string Quote(const std::filesystem::path &p) {
    return "'" + p.string() + "'";
}

inline std::filesystem::path Bin(const char *program) {
    return std::filesystem::path(QVX_BINARY_DIR) / "bin" / program;
}

// qvxtool with the given arguments (shell words).
inline Ran Tool(const std::string &args) {
    return Shell(Quote(Bin("qvxtool")) + " " + args);
}

// A test with a scratch folder of its own, removed at the end.
class ScratchTest : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("qvx-authoring-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

}  // namespace authoring
