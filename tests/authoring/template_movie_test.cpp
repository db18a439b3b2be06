// qvxtool new, then qvxtool build, then the player: the template movie
// builds clean, passes the checker and plays to its end headless.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/authoring/tool_run.h"

namespace fs = std::filesystem;

namespace {

using authoring::Quote;
using authoring::Shell;
using Ran = authoring::Ran;

const fs::path kBin = fs::path(QVX_BINARY_DIR) / "bin";

TEST(TemplateMovie, NewThenBuildMakesADiscThatPlays) {
    std::string dir = (fs::temp_directory_path() / "qvx-template-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path work = dir, movie = work / "movie", out = work / "out";
    const std::string tool = Quote(kBin / "qvxtool");

    Ran made = Shell(tool + " new " + Quote(movie));
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(Shell(tool + " new " + Quote(movie)).status, 1);  // never over a movie

    Ran built = Shell(tool + " build " + Quote(movie) + " " + Quote(out));
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_NE(built.output.find("disc 1 ("), std::string::npos) << built.output;
    EXPECT_NE(built.output.find("2 shots, 0 errors, 0 warnings"), std::string::npos)
        << built.output;
    for (const char *file : {"START.SHT", "ROOM.SHT", "TITLE.LBM", "HELLO.8SV", "TUNE.MID"})
        EXPECT_TRUE(fs::exists(out / "disc1/TORVA1" / file)) << file;
    // Nothing changed: nothing is built again.
    Ran again = Shell(tool + " build " + Quote(movie) + " " + Quote(out));
    EXPECT_NE(again.output.find("5 files, 0 built, 5 up to date"), std::string::npos)
        << again.output;

    // The player: the title, its button, the second shot, Esc to the end.
    for (const char *bank : {"melodic.bnk", "drum.bnk"})
        fs::copy_file(fs::path(QVX_BINARY_DIR) / "banks" / bank, work / bank);
    std::ofstream(work / "route.txt") << "0 wait shot START.SHT\n+60 click 160 100\n"
                                         "+0 wait shot ROOM.SHT\n+60 key Esc\n";
    Ran played =
        Shell("cd " + Quote(work) + " && " + Quote(kBin / "qvxplay") +
              " --headless --build=4.31 --max-ticks=3000 --drive=D:" + Quote(out / "disc1") +
              " --script=" + Quote(work / "route.txt") + " -P TORVA1/");
    EXPECT_EQ(played.status, 0) << played.output;
    EXPECT_NE(played.output.find("TORVAMIND PROGRAM TERMINATED."), std::string::npos)
        << played.output;
    EXPECT_EQ(played.output.find("Error"), std::string::npos) << played.output;
    std::ifstream log(work / "QVXEXEC.LOG");
    std::stringstream text;
    text << log.rdbuf();
    std::size_t start = text.str().find("Shot = START.SHT");
    EXPECT_NE(start, std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Shot = ROOM.SHT", start), std::string::npos) << text.str();
    fs::remove_all(work);
}

}  // namespace
