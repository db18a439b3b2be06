// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "tools/build/movie_build.h"
#include "tools/iff/png_read.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
}

void Replace(const fs::path &p, const std::string &from, const std::string &to) {
    std::string text = Read(p);
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << p << ": " << from;
    text.replace(at, from.size(), to);
    std::ofstream(p, std::ios::binary) << text;
}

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

// The outputs follow the sources: a frame taken out of an animation's
// folder makes the animation shorter, a shot source taken away takes its
// shot off the disc, and then the movie plays through qvxtool play.
TEST(TemplateMovie, OutputsFollowTheirSourcesAndTheMoviePlays) {
    std::string dir = (fs::temp_directory_path() / "qvx-follow-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path work = dir, movie = work / "movie", out = work / "out",
                   data = out / "disc1/TORVA1";
    const std::string tool = Quote(kBin / "qvxtool");
    ASSERT_EQ(Shell(tool + " new " + Quote(movie)).status, 0);
    fs::create_directories(movie / "frames");
    for (int i = 1; i <= 3; ++i) {
        tools::RgbImage frame = tools::MakeRgbImage(
            320, 200, [&](int x, int) { return x < 100 * i ? 0xFF0000u : 0x0000FFu; });
        std::string err;
        ASSERT_TRUE(tools::WritePngRgb(
            (movie / "frames" / ("f" + std::to_string(i) + ".png")).string(), frame, err))
            << err;
    }
    std::ofstream(movie / "movie.ini", std::ios::app) << "\n[SPIN.ANM]\nfrom = frames\n";
    std::ofstream(movie / "shots/EXTRA.txt")
        << "backdrop { file \"TITLE.LBM\" type picture }\ninput { mode pointer }\n"
           "event cancel { avenue end-of-game { chance 1 } }\n";
    const std::string toEnd = "event timeout { secs 3 avenue end-of-game { chance 1 } }",
                      toExtra = "event timeout { secs 3 avenue goto \"EXTRA.SHT\" { chance 1 } }";
    Replace(movie / "shots/ROOM.txt", toEnd, toExtra);
    const std::string build = tool + " build " + Quote(movie) + " " + Quote(out);
    Ran first = Shell(build);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(fs::exists(data / "EXTRA.SHT"));
    EXPECT_NE(Shell(tool + " anim decode " + Quote(data / "SPIN.ANM") + " " + Quote(work / "a"))
                  .output.find("frame03.png"),
              std::string::npos);

    fs::remove(movie / "frames/f3.png");
    fs::remove(movie / "shots/EXTRA.txt");
    Replace(movie / "shots/ROOM.txt", toExtra, toEnd);
    Ran second = Shell(build);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("removed " + (data / "EXTRA.SHT").string()), std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("2 shots, 0 errors, 0 warnings"), std::string::npos)
        << second.output;
    EXPECT_FALSE(fs::exists(data / "EXTRA.SHT"));
    fs::remove_all(work / "a");
    Ran frames = Shell(tool + " anim decode " + Quote(data / "SPIN.ANM") + " " + Quote(work / "a"));
    EXPECT_NE(frames.output.find("frame02.png"), std::string::npos) << frames.output;
    EXPECT_EQ(frames.output.find("frame03.png"), std::string::npos) << frames.output;
    // Nothing changed since: nothing is built or removed.
    Ran third = Shell(build);
    EXPECT_NE(third.output.find("6 files, 0 built, 6 up to date"), std::string::npos)
        << third.output;
    EXPECT_EQ(third.output.find("removed"), std::string::npos) << third.output;

    std::ofstream(work / "route.txt") << "0 wait shot START.SHT\n+60 click 160 100\n"
                                         "+0 wait shot ROOM.SHT\n+60 key Esc\n";
    Ran played = Shell(tool + " play " + Quote(out) + " --headless --build=4.31 --max-ticks=3000 " +
                       "--script=" + Quote(work / "route.txt") + " --work=" + Quote(work / "c"));
    EXPECT_EQ(played.status, 0) << played.output;
    EXPECT_NE(played.output.find("TORVAMIND PROGRAM TERMINATED."), std::string::npos)
        << played.output;
    EXPECT_NE(played.output.find("Midi Configuration:    FM"), std::string::npos) << played.output;
    EXPECT_EQ(played.output.find("Error"), std::string::npos) << played.output;
    const std::string log = Read(work / "c/QVXEXEC.LOG");
    EXPECT_NE(log.find("Shot = ROOM.SHT", log.find("Shot = START.SHT")), std::string::npos) << log;
    // A folder it did not make is never emptied.
    Ran refused = Shell(tool + " play " + Quote(out) + " --headless --work=" + Quote(movie));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(fs::exists(movie / "movie.ini"));
    fs::remove_all(work);
}

// The demo built from its sources by qvxtool build plays to its end
// through qvxtool play, one route script a disc.
TEST(TemplateMovie, DemoBuiltAndPlayedByTheTool) {
    const fs::path demo = fs::path(QVX_BINARY_DIR) / "demo";
    ASSERT_TRUE(fs::exists(demo / "work")) << "the demo is not built";
    std::string dir = (fs::temp_directory_path() / "qvx-demo-play-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path work = dir, out = work / "out";
    // The generated pictures and sounds, and the installer's files, as the demo's build makes them.
    fs::create_directories(out / "installer");
    fs::copy(demo / "work", out / "work", fs::copy_options::recursive);
    fs::copy(demo / "installer/disc", out / "installer/disc", fs::copy_options::recursive);
    const std::string tool = Quote(kBin / "qvxtool");
    Ran built =
        Shell(tool + " build " + Quote(fs::path(QVX_SOURCE_DIR) / "demo") + " " + Quote(out));
    ASSERT_EQ(built.status, 0) << built.output;
    const fs::path routes = fs::path(QVX_SOURCE_DIR) / "demo/routes";
    Ran played = Shell(tool + " play " + Quote(out) +
                       " --headless --build=4.31 --max-ticks=20000 --work=" + Quote(work / "c") +
                       " --disc-scripts=" + Quote(routes / "main1.txt") + "," +
                       Quote(routes / "main2.txt") + "," + Quote(routes / "main3.txt"));
    EXPECT_EQ(played.status, 0) << played.output;
    std::size_t at = 0;
    for (const char *step :
         {"C:\\>QVXPLAY -P TORVA1/", "Disk One Complete.", "C:\\>QVXPLAY -P TORVA2/",
          "Disk Two Complete.", "C:\\>QVXPLAY -P TORVA3/", "TORVAMIND PROGRAM TERMINATED."}) {
        at = played.output.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << played.output;
    }
    EXPECT_EQ(played.output.find("Error"), std::string::npos) << played.output;
    fs::remove_all(work);
}

// A section given twice is refused with both of its lines.
TEST(TemplateMovie, RepeatedSectionsNameBothLines) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"[disc 1]\nfolder = a\n[disc 1]\nfolder = b\n",
         "movie.ini:3: [disc 1] again: it is already at line 1"},
        {"[disc 1]\nfolder = a\n[A.LBM]\nfrom = a.png\n\n[a.lbm]\nfrom = b.png\n",
         "movie.ini:6: [a.lbm] again: it is already at line 3 (for disc 1)"},
        {"[disc 1]\nfolder = a\n[disc 2]\nfolder = b\n[A.LBM]\nfrom = a.png\n[A.LBM]\n"
         "disc = 2\nfrom = a.png\n",
         ""},  // one file on each of two discs
    };
    for (const Case &c : cases) EXPECT_EQ(tools::CheckManifest(c.text), c.message) << c.text;
}

// What the checker finds in a built shot names the source and the line of
// the event or avenue.
TEST(TemplateMovie, FindingsNameTheSourceLine) {
    std::string dir = (fs::temp_directory_path() / "qvx-lines-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path work = dir, movie = work / "movie", room = movie / "shots/ROOM.txt";
    const std::string tool = Quote(kBin / "qvxtool");
    ASSERT_EQ(Shell(tool + " new " + Quote(movie)).status, 0);
    // Line 8: the hot spot's avenue; line 12: a second cancel event.
    Replace(room, "avenue goto \"START.SHT\" { chance 1 }",
            "avenue goto \"START.SHT\" { chance 0 }");
    std::ofstream(room, std::ios::app) << "event cancel { avenue end-of-game { chance 1 } }\n";
    Ran built = Shell(tool + " build " + Quote(movie) + " " + Quote(work / "out"));
    EXPECT_EQ(built.status, 1) << built.output;
    EXPECT_NE(built.output.find(room.string() + ":8: error [never-chosen] ROOM.SHT (event 1"),
              std::string::npos)
        << built.output;
    EXPECT_NE(built.output.find(room.string() + ":12: warning [second-event] ROOM.SHT (event 4"),
              std::string::npos)
        << built.output;
    fs::remove_all(work);
}

// render --hotspots draws each hot spot's polygon (yellow), its cursor box
// and its event number over the shot's backdrop, where the player puts them.
TEST(TemplateMovie, HotSpotsAreDrawnOverTheBackdrop) {
    std::string dir = (fs::temp_directory_path() / "qvx-hotspots-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path work = dir, shot = work / "out/disc1/TORVA1/START.SHT", png = work / "hs.png";
    const std::string tool = Quote(kBin / "qvxtool");
    ASSERT_EQ(Shell(tool + " new " + Quote(work / "movie")).status, 0);
    ASSERT_EQ(Shell(tool + " build " + Quote(work / "movie") + " " + Quote(work / "out")).status,
              0);
    Ran drawn = Shell(tool + " render " + Quote(shot) + " --hotspots " + Quote(png));
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    tools::RgbImage img;
    std::string err;
    ASSERT_TRUE(tools::ReadPngRgb(png.string(), img, err)) << err;
    ASSERT_EQ(img.width, 320);
    // The polygon (110,80)-(209,119); the number 1 in its top left corner.
    for (auto [x, y] : {std::pair{150, 80}, {209, 100}, {150, 119}, {110, 100}})
        EXPECT_EQ(img.at(x, y), 0xFFFF00u) << x << "," << y;
    EXPECT_EQ(img.at(160, 100) == 0xFFFF00u, false);
    EXPECT_EQ(img.at(112, 83), 0x000000u);
    EXPECT_EQ(img.at(114, 84), 0xFFFFFFu);
    // A picture has no hot spots.
    Ran refused = Shell(tool + " render " + Quote(work / "out/disc1/TORVA1/TITLE.LBM") +
                        " --hotspots " + Quote(png));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("not a shot file"), std::string::npos) << refused.output;
    fs::remove_all(work);
}

}  // namespace
