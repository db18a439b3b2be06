// Scratch folders and files on the host for tests that give the virtual PC
// its drives. Header only: this folder holds no test executable of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// A fresh, empty folder in the temporary directory, named by the prefix, the
// process and the running test, so test processes running at once never share one.
inline std::filesystem::path FreshTestFolder(const std::string &prefix) {
    std::string name = prefix + "-" + std::to_string(::getpid());
    if (const auto *test = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("-") + test->name();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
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
