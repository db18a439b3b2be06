// SPDX-License-Identifier: GPL-3.0-or-later
// Pins what the demo's headless routes show and play: the installer with
// demo/routes/install.txt and the player along the main route, disc by disc.
// Each run writes its frame hashes (--frame-hashes) and its mixed sound
// (--capture-audio); the test compares a hash of each file with the table in
// tests/demo/route_hashes.txt.
//
// A change that is meant to change a picture or a sound updates the table:
//   QVX_UPDATE_ROUTE_HASHES=1 build/bin/test_demo --gtest_filter='DemoHashes.*'
// rewrites tests/demo/route_hashes.txt; commit it with the change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/demo/hash_table.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = fs::path(QVX_BINARY_DIR) / "bin";
const fs::path kDemo = fs::path(QVX_BINARY_DIR) / "demo";
const fs::path kRoutes = fs::path(QVX_SOURCE_DIR) / "demo/routes";
const fs::path kTable = fs::path(QVX_SOURCE_DIR) / "tests/demo/route_hashes.txt";

// Runs a shell command; returns its output, failing the test on a non-zero status.
std::string run(const std::string &cmd) {
    std::string out;
    if (std::FILE *p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
        EXPECT_EQ(pclose(p), 0) << cmd << "\n" << out;
    }
    return out;
}

void writeTable(const std::vector<std::pair<std::string, std::string>> &rows) {
    std::ofstream f(kTable);
    f << "# Hashes of the frame hash files and audio captures of the demo's headless routes.\n"
         "# Written by: QVX_UPDATE_ROUTE_HASHES=1 build/bin/test_demo "
         "--gtest_filter='DemoHashes.*'\n";
    for (const auto &[key, hash] : rows) f << key << " " << hash << "\n";
}

TEST(DemoHashes, RoutesShowAndPlayAsPinned) {
    ASSERT_TRUE(fs::exists(kDemo / "disc1/TORVA1/START.SHT")) << "the demo is not built";
    std::string dir = (fs::temp_directory_path() / "qvx-hashes-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path work = dir;
    for (const char *bank : {"melodic.bnk", "drum.bnk"})
        fs::copy_file(fs::path(QVX_BINARY_DIR) / "banks" / bank, work / bank);
    fs::create_directories(work / "c");
    const std::string discs = "--drive=D:'" + (kDemo / "disc1").string() + "','" +
                              (kDemo / "disc2").string() + "','" + (kDemo / "disc3").string() +
                              "'@QVXDEMO";

    std::vector<std::pair<std::string, std::string>> rows;
    // Host options come before the program's own arguments (gameArgs).
    auto capture = [&](const std::string &name, const std::string &program,
                       const std::string &hostArgs, const std::string &gameArgs) {
        const fs::path frames = work / (name + ".hashes");
        const fs::path audio = work / (name + ".wav");
        run("cd '" + work.string() + "' && '" + (kBin / program).string() + "' --headless " +
            hostArgs + " --frame-hashes='" + frames.string() + "' --capture-audio='" +
            audio.string() + "' " + gameArgs);
        for (const auto &[kind, file] : {std::pair{"frames", frames}, std::pair{"audio", audio}}) {
            EXPECT_TRUE(fs::exists(file)) << name << " wrote no " << kind;
            rows.emplace_back(name + " " + kind, demo_test::fileHash(file));
        }
    };
    capture("install", "qvxinstall",
            "--max-ticks=3600 --drive=C:'" + (work / "c").string() + "' " + discs +
                " '--start-dir=D:\\' --script='" + (kRoutes / "install.txt").string() + "'",
            "");
    for (int n = 1; n <= 3; ++n) {
        const std::string d = std::to_string(n);
        capture("main" + d, "qvxplay",
                "--build=4.31 --max-ticks=6000 --drive=D:'" + (kDemo / ("disc" + d)).string() +
                    "'@QVXDEMO" + d + " --script='" + (kRoutes / ("main" + d + ".txt")).string() +
                    "'",
                "-P TORVA" + d + "/");
    }
    fs::remove_all(work);

    if (const char *update = std::getenv("QVX_UPDATE_ROUTE_HASHES");
        update && *update && !HasFailure()) {
        writeTable(rows);
        GTEST_SKIP() << "wrote " << kTable;
    }
    const auto pinned = demo_test::readHashTable(kTable);
    for (const auto &[key, hash] : rows) {
        const auto it = pinned.find(key);
        ASSERT_NE(it, pinned.end()) << key << " is not in " << kTable;
        EXPECT_EQ(hash, it->second) << key << " changed; if that is meant, update "
                                    << kTable.filename() << " (see the top of this test)";
    }
}

}  // namespace
