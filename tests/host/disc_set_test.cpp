// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the game's discs from other files and folders, putting them in
// order and naming the installation from their label.
#include "platform/host/disc_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

class DiscSetTest : public ::testing::Test {
  protected:
    void SetUp() override { root_ = testsupport::FreshTestFolder("qvx-discset"); }
    void TearDown() override { fs::remove_all(root_); }

    // A folder disc holding data folder `data` (TORVA2, or anything else).
    fs::path folder(const std::string &name, const std::string &data) {
        fs::create_directories(root_ / name / data);
        std::ofstream(root_ / name / data / "START.SHT") << "shot";
        return root_ / name;
    }
    // An ISO image of a folder disc, with a label; empty when xorriso is missing.
    fs::path image(const std::string &name, const std::string &data, const std::string &label) {
        if (std::system("command -v xorriso >/dev/null 2>&1") != 0) return {};
        fs::path dir = folder(name + ".d", data), iso = root_ / (name + ".iso");
        std::string cmd = "xorriso -as mkisofs -quiet -V '" + label + "' -o '" + iso.string() +
                          "' '" + dir.string() + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0 ? iso : fs::path();
    }

    fs::path root_;
};

TEST_F(DiscSetTest, OrdersFoldersAndNamesTheSetAfterTheDataFolder) {
    std::string error;
    auto set = vpc::gatherDiscs(
        {folder("c", "TORVA3"), folder("a", "torva1"), folder("b", "Torva2")}, error);
    ASSERT_TRUE(set) << error;
    ASSERT_EQ(set->discs.size(), 3u);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(set->discs[n].number, n + 1);
    EXPECT_EQ(set->discs[0].path, root_ / "a");
    EXPECT_EQ(set->name, "TORVA");
}

TEST_F(DiscSetTest, SaysWhatIsWrongWithASet) {
    fs::create_directories(root_ / "notes" / "NOTES");
    std::ofstream(root_ / "list.txt") << "x";
    std::ofstream(root_ / "list.iso") << std::string(40000, 'x');
    std::ofstream(root_ / "disc.bin") << std::string(2352, 'x');
    struct Case {
        std::vector<fs::path> paths;
        std::string error;
    } cases[] = {
        {{folder("a", "TORVA1"), folder("b", "TORVA2")},
         "disc 3 is missing (the disc with the folder TORVA3)"},
        {{folder("a", "TORVA1")},
         "discs 2 and 3 are missing (the discs with the folders TORVA2 and TORVA3)"},
        {{folder("a", "TORVA1"), folder("a2", "TORVA1"), folder("c", "TORVA3")},
         (root_ / "a").string() + " and " + (root_ / "a2").string() + " are both disc 1"},
        {{folder("a", "TORVA1"), root_ / "notes"},
         (root_ / "notes").string() +
             " is not a disc of the game (looked for a folder TORVA1, TORVA2 or TORVA3 at its "
             "root)"},
        {{root_ / "list.txt"},
         (root_ / "list.txt").string() +
             " is not a disc of the game (looked for an .iso or .cue image "
             "or a folder, with a folder TORVA1, TORVA2 or TORVA3 at its "
             "root)"},
        {{root_ / "gone"}, (root_ / "gone").string() + ": no such file or folder"},
        {{root_ / "disc.bin"},
         (root_ / "disc.bin").string() +
             " is a raw disc image: give the .cue sheet that goes with it"},
        {{root_ / "list.iso"},
         (root_ / "list.iso").string() +
             ": not an ISO 9660 disc image, so not a disc of the game "
             "(looked for a folder TORVA1, TORVA2 or TORVA3 at its root)"},
        {{folder("d", "TORVA4")},
         (root_ / "d").string() + " is not a disc of the game (looked for a folder TORVA1, "
                                  "TORVA2 or TORVA3 at its root)"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(vpc::gatherDiscs(c.paths, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(DiscSetTest, NamesAnImageCutShort) {
    fs::path iso = image("two", "TORVA2", "QVXDEMO2");
    if (iso.empty()) GTEST_SKIP() << "xorriso is not installed: no disc images to test";
    const auto sectors = fs::file_size(iso) / 2048;
    fs::resize_file(iso, 40 * 2048);
    std::string error;
    EXPECT_FALSE(
        vpc::gatherDiscs({folder("one", "TORVA1"), iso, folder("three", "TORVA3")}, error));
    EXPECT_EQ(error, iso.string() + " is cut short: it holds 40 of the " + std::to_string(sectors) +
                         " sectors its volume has");
}

TEST_F(DiscSetTest, NamesTheInstallationAfterTheImagesLabel) {
    struct Case {
        std::string label, name;
    } cases[] = {
        {"QVXDEMO", "QVXDEMO"},   {"TORVA_2", "TORVA"},
        {"../../ETC1", "ETC"},  // a label never leads out of the games folder
        {"MY GAME 3", "MY_GAME"}, {"123", "TORVA"},
    };
    for (const Case &c : cases) {
        fs::path iso = image("disc2-" + c.name, "TORVA2", c.label);
        if (iso.empty()) GTEST_SKIP() << "xorriso is not installed: no disc images to test";
        std::string error;
        auto set =
            vpc::gatherDiscs({folder("one", "TORVA1"), iso, folder("three", "TORVA3")}, error);
        ASSERT_TRUE(set) << error;
        EXPECT_EQ(set->name, c.name) << c.label;
        EXPECT_EQ(set->discs[1].path, iso);
    }
}

}  // namespace
