// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the showcase headless along its three routes (demo/showcase/routes/,
// one script per disc), one player run per disc in a folder of the route's
// own so the scores saved at the end of a disc carry to the next. Checks
// that each route reaches its ending, that the routes together take every
// shot of the three discs, that the checker finds nothing, and pins what the
// routes show and play as the tour's hashes are pinned, and espeak-ng's
// spoken lines with them:
//   QVX_UPDATE_ROUTE_HASHES=1 build/bin/test_demo --gtest_filter='Showcase.*'
// rewrites tests/demo/showcase_hashes.txt; commit it with the change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/demo/hash_table.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = fs::path(QVX_BINARY_DIR) / "bin";
const fs::path kShow = fs::path(QVX_BINARY_DIR) / "showcase";
const fs::path kRoutes = fs::path(QVX_SOURCE_DIR) / "demo/showcase/routes";
const fs::path kTable = fs::path(QVX_SOURCE_DIR) / "tests/demo/showcase_hashes.txt";

std::string run(const std::string &cmd, int *status = nullptr) {
    std::string out;
    if (std::FILE *p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
        int rc = pclose(p);
        if (status) *status = rc;
    }
    return out;
}

// The shots of a debug log, in order.
std::vector<std::string> shotsOf(const fs::path &log) {
    std::ifstream f(log);
    std::vector<std::string> r;
    std::string line;
    while (std::getline(f, line)) {
        while (!line.empty() && line.front() == '\r') line.erase(0, 1);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Shot = ", 0) == 0 && line.find(".SHT") != std::string::npos)
            r.push_back(line.substr(7));
    }
    return r;
}

class Showcase : public ::testing::Test {
  protected:
    fs::path work;
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kShow / "disc1/TORVA1/START.SHT")) << "the showcase is not built";
        std::string dir = (fs::temp_directory_path() / "qvx-showcase-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        work = dir;
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "showcase runs kept in %s\n", work.c_str());
        else
            fs::remove_all(work);
    }
};

TEST_F(Showcase, ThreeRoutesReachThreeEndingsTakingEveryShotAsPinned) {
    struct Route {
        const char *name, *ending;
    };
    const Route routes[] = {{"light", "ENDA.SHT"}, {"ferry", "ENDB.SHT"}, {"dark", "ENDC.SHT"}};
    std::set<std::string> taken;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Route &r : routes) {
        const fs::path dir = work / r.name;
        fs::create_directories(dir);
        for (const char *bank : {"melodic.bnk", "drum.bnk"})
            fs::copy_file(fs::path(QVX_BINARY_DIR) / "banks" / bank, dir / bank);
        std::string last;
        for (int n = 1; n <= 3; ++n) {
            const std::string d = std::to_string(n), id = r.name + d;
            const fs::path frames = dir / (id + ".hashes"), audio = dir / (id + ".wav");
            int status = -1;
            last = run("cd '" + dir.string() + "' && '" + (kBin / "qvxplay").string() +
                           "' --headless --build=4.31 --max-ticks=8000 --drive=D:'" +
                           (kShow / ("disc" + d)).string() + "'@QVXDEMO" + d + " --script='" +
                           (kRoutes / (id + ".txt")).string() + "' --frame-hashes='" +
                           frames.string() + "' --capture-audio='" + audio.string() + "' -P TORVA" +
                           d + "/",
                       &status);
            EXPECT_EQ(status, 0) << id << ":\n" << last;
            const char *done = n == 1 ? "Disk One Complete" : "Disk Two Complete";
            if (n < 3) {
                EXPECT_NE(last.find(done), std::string::npos) << id << ":\n" << last;
            }
            rows.emplace_back(id + " frames", demo_test::fileHash(frames));
            rows.emplace_back(id + " audio", demo_test::fileHash(audio));
        }
        const auto shots = shotsOf(dir / "QVXEXEC.LOG");
        ASSERT_FALSE(shots.empty()) << r.name;
        EXPECT_EQ(shots.back(), r.ending) << r.name << " ends elsewhere";
        EXPECT_NE(last.find("END."), std::string::npos) << r.name << ":\n" << last;
        // Disc n's START.SHT is another shot than disc m's: name them by disc.
        int disc = 0;
        for (const auto &s : shots) {
            if (s == "START.SHT") ++disc;
            taken.insert(std::to_string(disc) + "/" + s);
        }
    }
    for (int n = 1; n <= 3; ++n)
        for (const auto &e : fs::directory_iterator(kShow / ("disc" + std::to_string(n)) /
                                                    ("TORVA" + std::to_string(n))))
            if (e.path().extension() == ".SHT") {
                EXPECT_TRUE(taken.count(std::to_string(n) + "/" + e.path().filename().string()))
                    << "no route takes disc " << n << "'s " << e.path().filename();
            }

    // espeak-ng's own files, each line as it spoke it (another espeak-ng that
    // speaks differently shows here first).
    std::vector<fs::path> voices;
    for (const auto &e : fs::directory_iterator(kShow / "voices"))
        if (e.path().extension() == ".wav") voices.push_back(e.path());
    std::sort(voices.begin(), voices.end());
    EXPECT_FALSE(voices.empty()) << "no voices in " << kShow / "voices";
    for (const auto &v : voices)
        rows.emplace_back("voice-" + v.stem().string() + " wav", demo_test::fileHash(v));

    if (const char *update = std::getenv("QVX_UPDATE_ROUTE_HASHES");
        update && *update && !HasFailure()) {
        std::ofstream f(kTable);
        f << "# Hashes of the frame hash files and audio captures of the showcase's routes.\n"
             "# Written by: QVX_UPDATE_ROUTE_HASHES=1 build/bin/test_demo "
             "--gtest_filter='Showcase.*'\n";
        for (const auto &[key, hash] : rows) f << key << " " << hash << "\n";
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

TEST(ShowcaseCheck, TheCheckerFindsNothingWrong) {
    std::string cmd = "'" + (kBin / "qvxtool").string() + "' check";
    for (const char *d : {"disc1", "disc2", "disc3"}) cmd += " '" + (kShow / d).string() + "'";
    int status = -1;
    const std::string out = run(cmd, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(" 0 errors, 0 warnings"), std::string::npos) << out;
}

// The three discs together stay small enough to serve from a web page.
TEST(ShowcaseCheck, TheDiscsTogetherHoldAtMostTwelveMegabytes) {
    std::uintmax_t total = 0;
    for (const char *d : {"disc1", "disc2", "disc3"})
        for (const auto &e : fs::recursive_directory_iterator(kShow / d))
            if (e.is_regular_file()) total += e.file_size();
    EXPECT_LE(total, 12u * 1024 * 1024);
}

}  // namespace
