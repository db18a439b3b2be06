// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/game_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Runs rememberDiscs and listGames on real files in a scratch folder named after the process id,
// which TempDir creates when built and deletes, with everything in it, when it goes out of scope.
// One test records two disc paths for a game and reads them back through the listing; the other
// checks which arguments are turned down.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("qvx-library-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

TEST(GameLibrary, RemembersWhereTheDiscsWereAndSaysWhichMoved) {
    TempDir t;
    const fs::path game = t.path / "games" / "QVXDEMO", other = t.path / "games" / "PLAIN";
    fs::create_directories(game / "GAMES" / "TORVA");
    fs::create_directories(other);
    std::ofstream(game / "GAMES" / "TORVA" / "DISK1.BAT") << "@echo off\r\n";
    // Only one.iso is created. two.iso stays absent, so it must turn up in missing while discs
    // still counts both.
    std::ofstream(t.path / "one.iso") << "x";
    std::string error;
    ASSERT_TRUE(vpc::rememberDiscs(game, {t.path / "one.iso", t.path / "two.iso"}, error)) << error;
    // A link planted at the temporary name is replaced, not written through.
    fs::create_symlink(t.path / "victim", game / ".qvx-discs.tmp");
    ASSERT_TRUE(vpc::rememberDiscs(game, {t.path / "one.iso", t.path / "two.iso"}, error)) << error;
    EXPECT_FALSE(fs::exists(t.path / "victim"));

    const auto games = vpc::listGames(t.path / "games");
    ASSERT_EQ(games.size(), 2u);
    // The fixed indexes below rely on the list being in name order, PLAIN before QVXDEMO.
    EXPECT_EQ(games[0].name, "PLAIN");
    EXPECT_FALSE(games[0].installed);
    EXPECT_TRUE(games[0].discs.empty());
    EXPECT_EQ(games[1].name, "QVXDEMO");
    EXPECT_TRUE(games[1].installed);
    EXPECT_EQ(games[1].discs.size(), 2u);
    ASSERT_EQ(games[1].missing.size(), 1u);
    EXPECT_EQ(games[1].missing[0], t.path / "two.iso");
    EXPECT_TRUE(games[1].picture.empty());
}

TEST(GameLibrary, RefusesPlacesThatCannotBeRemembered) {
    TempDir t;
    std::string error;
    EXPECT_FALSE(vpc::rememberDiscs(t.path, {"relative.iso"}, error));
    // An absolute path is still refused when it has a line break in it.
    EXPECT_FALSE(vpc::rememberDiscs(t.path, {"/a\nb.iso"}, error));
    EXPECT_FALSE(vpc::rememberDiscs(t.path / "no-such-folder", {"/a.iso"}, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
