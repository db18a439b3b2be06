// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool new and build where the folders are not what they should be: a
// folder already in use, names that lead out of the movie, an output inside
// what is copied, links planted in the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/authoring/tool_run.h"

namespace fs = std::filesystem;

namespace {

using authoring::Quote;
using authoring::Tool;

// Opens in binary so that pictures and text compare byte for byte. A missing file reads as an
// empty string, so a comparison with known text then fails instead of throwing.
std::string Read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first, since an ofstream creates none, and replaces a file that is
// already there.
void Write(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Each test starts from a movie that the tool's own `new` made, so a refusal comes from what the
// test adds. If `new` fails, the fatal assertion in SetUp keeps the test body from running.
class BuildPaths : public authoring::ScratchTest {
  protected:
    fs::path movie;
    void SetUp() override {
        ScratchTest::SetUp();
        movie = dir / "movie";
        auto made = Tool("new " + Quote(movie));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    // Adds to the end of the manifest that `new` wrote. The text begins with a newline so that its
    // section header stands on a line of its own.
    void Append(const std::string &text) {
        std::ofstream(movie / "movie.ini", std::ios::app) << text;
    }
};

TEST_F(BuildPaths, NewRefusesAFolderInUseAndAnEmptyName) {
    const fs::path mine = dir / "mine";
    Write(mine / "shots/START.txt", "my shot\n");
    Write(mine / "pictures/title.png", "my picture\n");
    auto ran = Tool("new " + Quote(mine));
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_NE(ran.output.find("not empty"), std::string::npos) << ran.output;
    // The files are named relative to the folder and in path order, though START.txt was written
    // first.
    EXPECT_NE(ran.output.find("pictures/title.png, shots/START.txt"), std::string::npos)
        << ran.output;
    EXPECT_EQ(Read(mine / "shots/START.txt"), "my shot\n");
    EXPECT_EQ(Read(mine / "pictures/title.png"), "my picture\n");
    EXPECT_FALSE(fs::exists(mine / "movie.ini"));

    // Run from inside the scratch folder, so a movie made under the empty name would land where
    // the movie.ini check below looks.
    ran = authoring::Shell("cd " + Quote(dir) + " && " + Quote(authoring::Bin("qvxtool")) +
                           " new ''");
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_NE(ran.output.find("needs the name of its folder"), std::string::npos) << ran.output;
    EXPECT_FALSE(fs::exists(dir / "movie.ini"));

    // A folder that exists but is empty is accepted: its contents decide, not its existence.
    fs::create_directories(dir / "empty");
    EXPECT_EQ(Tool("new " + Quote(dir / "empty")).status, 0);
}

TEST_F(BuildPaths, NamesThatLeaveTheMovieAndRootsThatHoldTheDiscAreRefused) {
    // The path etclink/passwd looks as if it stays in the movie, so only a check that follows
    // links can refuse it.
    fs::create_directory_symlink("/etc", movie / "etclink");
    fs::create_symlink("loop", movie / "loop");  // a link to itself
    struct Case {
        const char *what, *manifest, *out, *says;
    };
    const Case cases[] = {
        {"a climb out", "[PASSWD.TXT]\nfrom = ../../../../../../etc/passwd\n", "out",
         "leads out of"},
        {"a path from the top", "[PASSWD.TXT]\nfrom = /etc/passwd\n", "out", "leads out of"},
        {"through a link", "[PASSWD.TXT]\nfrom = etclink/passwd\n", "out", "leads out of"},
        {"a root from the top", "[disc 2]\nfolder = disc2/TORVA2\nroot = /etc\n", "out",
         "leads out of"},
        {"a root above OUT_DIR", "[disc 2]\nfolder = disc2/TORVA2\nroot = $OUT/..\n", "out",
         "leads out of"},
        {"OUT_DIR inside the root", "[disc 2]\nfolder = disc2/TORVA2\nroot = .\n", "movie/out",
         "would copy the disc into itself"},
        // What the file system itself refuses ends in one line too.
        {"a link to itself", "[LOOP.TXT]\nfrom = loop\n", "out",
         "loop: Too many levels of symbolic links"},
    };
    // Kept once so that each case is the good manifest plus one bad section. Otherwise an earlier
    // case's section could cause the refusal.
    const std::string ini = Read(movie / "movie.ini");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the manifest is complete
        // before the tool reads it.
        std::ofstream(movie / "movie.ini", std::ios::binary) << ini << "\n" << c.manifest;
        const fs::path out = dir / c.out;
        auto ran = Tool("build " + Quote(movie) + " " + Quote(out));
        EXPECT_EQ(ran.status, 1) << ran.output;
        EXPECT_NE(ran.output.find(c.says), std::string::npos) << ran.output;
        // The C++ runtime prints "terminate" for an uncaught exception; the refusal has to be the
        // tool's own message.
        EXPECT_EQ(ran.output.find("terminate"), std::string::npos) << ran.output;
        EXPECT_FALSE(fs::exists(out / "disc1/TORVA1/PASSWD.TXT"));
        EXPECT_FALSE(fs::exists(out / "disc2/passwd"));
        fs::remove_all(out);
    }
}

TEST_F(BuildPaths, FramesNumberedPastAnyIntegerStillSort) {
    // Two frames whose numbers no 64-bit integer holds: sorted, not a crash.
    const std::string frame = Read(movie / "pictures/title.png");
    // Both numbers are far past the 20 digits of the largest 64-bit integer. The frames hold the
    // same picture, so the checks are that the build ends normally and the animation exists.
    Write(movie / "frames/F100000000000000000000000000.png", frame);
    Write(movie / "frames/F20000000000000000000000000.png", frame);
    Append("\n[SPIN.ANM]\nfrom = frames\n");
    auto ran = Tool("build " + Quote(movie) + " " + Quote(dir / "out"));
    EXPECT_EQ(ran.output.find("terminate"), std::string::npos) << ran.output;
    EXPECT_TRUE(fs::exists(dir / "out/disc1/TORVA1/SPIN.ANM")) << ran.output;
}

TEST_F(BuildPaths, LinksPlantedInTheOutputAreNeverWrittenThrough) {
    const fs::path out = dir / "out", data = out / "disc1/TORVA1";
    Append("\n[README.TXT]\nfrom = shots/ROOM.txt\n");
    // The output folder has to exist before the build, or the links could not be planted in it.
    fs::create_directories(data);
    Write(dir / "victim", "keep me\n");
    // At the temporary names and at the final one of a copied file.
    for (const char *name : {"TITLE.LBM.tmp", "START.SHT.tmp", "HELLO.8SV.tmp", "TUNE.MID.tmp",
                             "README.TXT.tmp", "README.TXT"})
        fs::create_symlink(dir / "victim", data / name);
    auto ran = Tool("build " + Quote(movie) + " " + Quote(out));
    // The build succeeds in spite of the links: README.TXT ends up as a regular file with the
    // right contents, and the link's target keeps its text.
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(Read(dir / "victim"), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(data / "README.TXT"));
    EXPECT_EQ(Read(data / "README.TXT"), Read(movie / "shots/ROOM.txt"));
    // symlink_status looks at the link itself, so a link left at one of these names would count as
    // existing.
    for (const char *name : {"TITLE.LBM.tmp", "START.SHT.tmp", "README.TXT.tmp"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / name))) << name;
}

}  // namespace
