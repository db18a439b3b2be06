// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch folders and files on the host for tests that give the virtual PC
// its drives. Header only: this folder holds no test executable of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// Removes the folders a test made once it has ended, after its fixture is
// gone; a failed test keeps them and says where they are.
class ScratchFolders : public ::testing::EmptyTestEventListener {
  public:
    static ScratchFolders &get() {
        static ScratchFolders *folders = [] {
            auto *f = new ScratchFolders;
            ::testing::UnitTest::GetInstance()->listeners().Append(f);  // which owns it
            return f;
        }();
        return *folders;
    }
    void add(const std::filesystem::path &dir) { made_.push_back(dir); }

    void OnTestEnd(const ::testing::TestInfo &test) override {
        for (const std::filesystem::path &dir : made_) {
            std::error_code ec;
            if (!test.result()->Failed()) {
                std::filesystem::remove_all(dir, ec);
            } else if (std::filesystem::exists(dir, ec)) {
                std::printf("%s.%s failed: its files are kept in %s\n", test.test_suite_name(),
                            test.name(), dir.c_str());
            }
        }
        made_.clear();
    }

  private:
    std::vector<std::filesystem::path> made_;
};

// A fresh, empty folder in the temporary directory, named by the prefix, the
// process and the running test, so test processes running at once never share
// one. It goes when the test has passed; a failed test keeps it.
inline std::filesystem::path FreshTestFolder(const std::string &prefix) {
    std::string name = prefix + "-" + std::to_string(::getpid());
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test) name += std::string("-") + test->name();
    for (char &c : name)
        if (c == '/') c = '_';  // a parameterised test's name holds one
    std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (test) ScratchFolders::get().add(dir);
    return dir;
}

// The FM device's default banks from the build, as an installation has them.
inline void CopyDefaultBanks(const std::filesystem::path &to) {
    for (const char *bank : {"melodic.bnk", "drum.bnk"})
        std::filesystem::copy_file(std::filesystem::path(QVX_BINARY_DIR) / "banks" / bank,
                                   to / bank);
}

inline void WriteBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
