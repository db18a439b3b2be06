// SPDX-License-Identifier: GPL-3.0-or-later
// The shot source and score-script tools: round trips and error messages.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "player/shot/shot_records.h"
#include "shot_fixture.h"
#include "tools/shot/score_lang.h"

namespace shottest {
namespace {

const char *kSource = R"(
backdrop { file "HALL.LBM" type stream fade cut frames 3 loops 0 rate 12 width 320 height 200 reserved2 5 }
input { mode cursor-brackets box-width 2 erase-colour 1 draw-colour 2 flash-rate 5 reserved3 7 }
text { file "A" font "B" size 12 x -5 }
computer-audio { file "OLD.8SV" type stop loops 2 }
cd { track 3 end-frame 9 }
song { file "M.MID" action stop loops 1 }
script {
    $A = $"ODD NAME" . "x"
    ifcalc $12 < $A * -3 { draw-games }
    if "A\"B" != 0 { load "S1" save "S1" exists "S1" nop 12 }
    $B = 1 / 2
}
chunk "ZZZZ" (1 2 3)
event hotspot {
    polygon (5,0) (10,5) (5,10) (0,5)
    bounds 0 0 20 20
    avenue goto "A.SHT" { chance 2 frames 1 8 9 frame-bytes 4 reserved2 5 }
    avenue 9 { chance 0 options 3 script-bytes (1 2 3) }
    avenue nothing { chance 1 frames }
}
event type 12 { point-pairs 7 avenue-count 1 }
event digit 9 { secs 1 avenue end-of-game { chance 1 song { file "E.MID" action start loops 0 } } }
event right { chunk "XTRA" (9) }
)";

TEST(ShotSource, DumpCompilesBackToTheSameBytes) {
    std::vector<std::uint8_t> first, second;
    std::string error, text;
    ASSERT_TRUE(qvxtool::CompileShotSource("a.txt", kSource, first, error)) << error;
    ASSERT_TRUE(qvxtool::DumpShot(first.data(), first.size(), text, error)) << error;
    ASSERT_TRUE(qvxtool::CompileShotSource("dump.txt", text, second, error)) << error << "\n"
                                                                             << text;
    EXPECT_EQ(first, second) << text;
    EXPECT_NE(text.find("ifcalc $12 < $A * -3 {"), std::string::npos) << text;
    EXPECT_NE(text.find("frames 1 8 9"), std::string::npos) << text;
}

// The compiler writes every number big-endian; the player converts the
// fields it uses and carries the others as the machine reads the bytes.
TEST(ShotSource, ThePlayerDecodesWhatTheCompilerWrites) {
    const char *src = R"(
backdrop { file "HALL.LBM" frames 300 loops 2 width 320 buffer-size 1 reserved2 258 }
input { mode keypad }
sample { file "S.8SV" command stop loops -2 delay 1 }
)";
    std::vector<std::uint8_t> shot;
    std::string error;
    ASSERT_TRUE(qvxtool::CompileShotSource("a.txt", src, shot, error)) << error;
    auto record = [&](const char *id, std::size_t size) {
        auto at = std::search(shot.begin(), shot.end(), id, id + 4);
        EXPECT_LE(at + 8 + static_cast<std::ptrdiff_t>(size), shot.end()) << id;
        return &*(at + 8);
    };
    Gfx2 g{};
    DecodeRecord(record("GFX2", RecordSize<Gfx2>()), g);
    EXPECT_STREQ(reinterpret_cast<const char *>(g.gr_BackDrop), "HALL.LBM");
    EXPECT_EQ(g.gr_AnimFrames, 300);
    EXPECT_EQ(g.gr_AnimLoops, 2);
    EXPECT_EQ(g.gr_Width, 0x4001);
    EXPECT_EQ(g.gr_GBuffSize, 0x01000000u);
    EXPECT_EQ(g.gr_Reserved[1], 0x02010000u);
    Sample s{};
    DecodeRecord(record("SAMP", RecordSize<Sample>()), s);
    EXPECT_STREQ(s.sa_FileName, "S.8SV");
    EXPECT_EQ(s.sa_AudioComm, 2);
    EXPECT_EQ(s.sa_Loops, -2);
    EXPECT_EQ(s.sa_Delay.Raw, 0x01000000u);
}

TEST(ShotSource, ForeignShapesRoundTripThroughRawChunks) {
    // Two UNKN forms and a form of another language; a record of the wrong
    // size; a script that ends without 0xFF.
    const char *src = R"(
language "ENGL" { chunk "GFX2" (1 2) }
language "UNKN" { backdrop { file "A" } input { mode 4 } script-bytes (1 6 36 65 0 49 0) event cancel { } }
language "UNKN" { event digit 0 { avenue goto "B" { chance 1 } } }
chunk "TAIL" ()
)";
    std::vector<std::uint8_t> first, second;
    std::string error, text;
    ASSERT_TRUE(qvxtool::CompileShotSource("a.txt", src, first, error)) << error;
    ASSERT_TRUE(qvxtool::DumpShot(first.data(), first.size(), text, error)) << error;
    ASSERT_TRUE(qvxtool::CompileShotSource("dump.txt", text, second, error)) << error << "\n"
                                                                             << text;
    EXPECT_EQ(first, second) << text;
}

TEST(ShotSource, ErrorsNameTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char *source;
        const char *error;
    } cases[] = {
        {"backdrop { file 12 }", "a.txt:1: expected a string for 'file', found the number 12"},
        {"backdrop { file \"A\" }\ninput { mode sideways }",
         "a.txt:2: expected a number for 'mode' or one of keypad pointer cursor hidden-pointer "
         "cursor-frame "
         "cursor-brackets, found 'sideways'"},
        {"backdrop { file \"A\" }\n\ninput { }\nevent hotspot { avenue goto \"X\" { chance 70000 } "
         "}",
         "a.txt:4: a number for 'chance' out of range -32768..32767: 70000"},
        {"backdrop { file \"A\" }", "a.txt:1: expected an 'input' block in the shot"},
        {"backdrop { file \"A\" } input { }\nscript {\n  if $A == 1 {\n    $B = 2\n}",
         "a.txt:5: expected '}', found the end of the file"},
        {"backdrop { file \"A\" } input { }\nscript {\n  if $A == 1 {\n    $B = 2\n",
         "a.txt:3: expected '}' to close the block opened here"},
        {"backdrop { file \"A\" } input { }\nscript { $A = }",
         "a.txt:2: expected a value (a number, a string or a $variable), found '}'"},
        {"backdrop { file \"A\" } input { }\nscript { if $A = 1 { } }",
         "a.txt:2: expected a comparison (== != > <), found '='"},
        {"backdrop { file \"A\" } input { } event hotspot { avenue goto \"X\" { frames 9 "
         "frame-bytes 1 } }",
         "a.txt:1: frame-bytes 1 is too short for frame 16"},
        {"backdrop { file \"A\" } input { } event sideways { }",
         "a.txt:1: expected an event type (hotspot, cancel, digit N, timeout, up, down, left, "
         "right, type N), found 'sideways'"},
        {"backdrop { file "
         "\"0123456789012345678901234567890123456789012345678901234567890123456789\" }",
         "a.txt:1: 'file' is at most 64 characters"},
        {"backdrop { file \"A }", "a.txt:1: expected '\"' to end the string"},
    };
    for (const auto &c : cases) {
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_FALSE(qvxtool::CompileShotSource("a.txt", c.source, out, error)) << c.source;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.source;
    }
}

// The sample command words say what the player does: none (the old "keep")
// leaves the sound alone, so a sample loaded with it is never heard.
TEST(ShotSource, SampleCommandWordsAndTheWarningForASampleNeverPlayed) {
    auto compile = [](const std::string &command, std::vector<std::uint8_t> &out,
                      std::vector<std::string> &warnings) {
        std::string error;
        EXPECT_TRUE(qvxtool::CompileShotSource(
            "a.txt",
            "backdrop { file \"A\" } input { }\nsample { file \"S.8SV\" command " + command +
                " type load }",
            out, error, warnings))
            << error;
    };
    std::vector<std::uint8_t> none, keep, zero, stop;
    std::vector<std::string> warnings;
    compile("none", none, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "a.txt:2: warning: sample \"S.8SV\" has 'command none', which leaves "
                            "the sound as it is, so it is never played; use 'command stop' (or "
                            "'wait') to play it"});
    compile("keep", keep, warnings);
    EXPECT_EQ(warnings.size(), 1u);
    compile("0", zero, warnings);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(keep, none);
    EXPECT_EQ(zero, none);
    for (const char *played : {"stop", "wait"}) {
        compile(played, stop, warnings);
        EXPECT_TRUE(warnings.empty()) << played;
    }
    std::string text, error;
    ASSERT_TRUE(qvxtool::DumpShot(none.data(), none.size(), text, error)) << error;
    EXPECT_NE(text.find("command none"), std::string::npos) << text;
}

// `after` gives a time-out in real seconds: the engine waits (secs + 1) x 72
// + tenths x 72 / 10 ticks of 1/60 s, exact where that can be, else the
// nearest with a warning.
TEST(ShotSource, TimeOutsInSeconds) {
    auto compile = [](const std::string &after, std::string &text,
                      std::vector<std::string> &warnings) {
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_TRUE(
            qvxtool::CompileShotSource("a.txt",
                                       "backdrop { file \"A\" } input { }\nevent timeout { after " +
                                           after + " avenue nothing { chance 1 } }",
                                       out, error, warnings))
            << error;
        EXPECT_TRUE(qvxtool::DumpShot(out.data(), out.size(), text, error)) << error;
    };
    struct Case {
        const char *after, *fields;
        bool exact;
    } cases[] = {
        {"12s", "    secs 9\n", true},                   // 720 ticks
        {"4.2s", "    secs 2\n    tenths 5\n", true},    // 252 ticks
        {"1.2s", "", true},                              // 72 ticks: secs 0
        {"3.5s", "    secs 2\n    tenths -1\n", false},  // 210 wanted, 209 given
    };
    for (const Case &c : cases) {
        std::string text;
        std::vector<std::string> warnings;
        compile(c.after, text, warnings);
        EXPECT_NE(text.find(std::string("event timeout {\n") + c.fields + "    avenue"),
                  std::string::npos)
            << c.after << "\n"
            << text;
        EXPECT_EQ(warnings.empty(), c.exact) << c.after;
    }
    std::string text;
    std::vector<std::string> warnings;
    compile("3.5s", text, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("a.txt:2: warning: after 3.5s cannot be given exactly", 0), 0u)
        << warnings[0];
    EXPECT_NE(warnings[0].find("209 ticks, 3.483 s (secs 2 tenths -1)"), std::string::npos);
}

TEST(ScoreLanguage, StatementsTooLongForOneRecordAreRefused) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(
        qvxtool::CompileScore("s.txt", "$A = \"" + std::string(130, 'x') + "\"", out, error));
    EXPECT_EQ(error, "s.txt:1: statement too long for one record (134 bytes, at most 126)");
}

}  // namespace
}  // namespace shottest

namespace shottest {
namespace {

// The example in docs/shot-format.md compiles and round-trips, so the
// document stays true.
TEST(ShotSource, TheDocumentedExampleCompiles) {
    std::ifstream in(std::string(QVX_SOURCE_DIR) + "/docs/shot-format.md");
    std::string doc((std::istreambuf_iterator<char>(in)), {});
    std::size_t at = doc.find("## A full example");
    ASSERT_NE(at, std::string::npos);
    std::size_t open = doc.find("```\n", at), close = doc.find("```", open + 4);
    std::string example = doc.substr(open + 4, close - open - 4);
    std::vector<std::uint8_t> first, second;
    std::string error, text;
    ASSERT_TRUE(qvxtool::CompileShotSource("shot-format.md", example, first, error)) << error;
    ASSERT_TRUE(qvxtool::DumpShot(first.data(), first.size(), text, error)) << error;
    ASSERT_TRUE(qvxtool::CompileShotSource("dump.txt", text, second, error)) << error;
    EXPECT_EQ(first, second);
}

TEST(ShotSource, CommandLineCompilesAndDumps) {
    auto dir =
        std::filesystem::temp_directory_path() / ("qvx-shotcli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string src = (dir / "a.txt").string(), out = (dir / "A.SHT").string(),
                bad = (dir / "b.txt").string();
    std::ofstream(src) << "backdrop { file \"A.LBM\" } input { mode pointer }\n";
    std::ofstream(bad) << "backdrop { }\n";
    auto tool = [](std::vector<std::string> args) {
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        return qvxtool::ShotCommand(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(tool({"shot", "compile", src, out}), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
    testing::internal::CaptureStdout();
    EXPECT_EQ(tool({"shot", "dump", out}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("file \"A.LBM\""), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tool({"shot", "compile", bad, (dir / "B.SHT").string()}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qvxtool shot: " + bad + ":1: expected an 'input' block in the shot\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "B.SHT"));
    EXPECT_EQ(tool({"shot", "frobnicate"}), 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shottest
