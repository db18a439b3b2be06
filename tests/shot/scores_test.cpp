// SPDX-License-Identifier: GPL-3.0-or-later
// The score store, the script interpreter and score files.
#include <cstring>
#include <fstream>

#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "shot_fixture.h"
#include "tools/shot/score_lang.h"

namespace shottest {
namespace {

using ScoreTest = ShotFixture;

std::vector<std::uint8_t> script(const std::string &text) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(qvxtool::CompileScore("s.txt", text, out, error)) << error;
    return out;
}

std::string run(const std::string &text) {
    auto bytes = script(text);
    const char *r = EvaluateScore(bytes.data(), bytes.size());
    return r ? r : "<none>";
}

std::string var(const char *name) {
    std::string ref = std::string("$") + name;
    return DeRef(ref.c_str());
}

TEST_F(ScoreTest, EveryOpcodeAndOperator) {
    struct Case {
        const char *script;
        const char *var;  // checked afterwards, or null
        const char *value;
        const char *result;  // the script's shot, or "<none>"
    } cases[] = {
        {"$A = 7", "A", "7", "<none>"},
        {"$A = \"text\"", "A", "text", "<none>"},
        {"$B = 3 $A = $B", "A", "3", "<none>"},
        {"$A = 5 $A = $A", "A", "5", "<none>"},  // a variable given its own value
        {"$A = $NOPE", "A", "0", "<none>"},
        {"$A = 5 + 3", "A", "8", "<none>"},
        {"$A = 5 - 8", "A", "-3", "<none>"},
        {"$A = 6 * 7", "A", "42", "<none>"},
        {"$A = -7 / 2", "A", "-3", "<none>"},            // truncates toward zero
        {"$A = 30000 + 30000", "A", "-5536", "<none>"},  // 16-bit wrap-around
        {"$A = 70000 + 0", "A", "4464", "<none>"},       // numbers are cut to 16 bits
        {"$A = \" 12x\" + 1", "A", "13", "<none>"},      // blanks, digits, stop at the rest
        {"$A = \"ROOM\" . 12", "A", "ROOM12", "<none>"},
        {"$A = 9 / 0", "A", "0", "<none>"},
        {"if 12 > 9 { $A = 1 }", "A", "1", "<none>"},         // numbers
        {"if \"B\" < \"a\" { $A = 1 }", "A", "1", "<none>"},  // byte order
        {"if 10 > 9 { $A = 1 }", "A", "1", "<none>"},
        {"if \"A10\" < \"A9\" { $A = 1 }", "A", "1", "<none>"},  // strings: the left side decides
        {"if 9 == \"09\" { $A = 1 }", "A", "1", "<none>"},
        {"if \"09\" != 9 { $A = 1 }", "A", "0", "<none>"},  // "09" is numeric too: 9 == 9
        {"if \"x09\" != 9 { $A = 1 }", "A", "1", "<none>"},
        {"if $NOPE == 0 { $A = 1 }", "A", "1", "<none>"},
        {"if $NOPE == \"\" { $A = 1 }", "A", "1", "<none>"},
        {"if 1 == 2 { $A = 1 } $B = 2", "A", "0", "<none>"},
        {"if 1 == 2 { if 1 == 1 { $A = 1 } $A = 2 } $B = 5", "B", "5", "<none>"},
        {"if 1 == 2 { if 1 == 1 { $A = 1 } $A = 2 } $B = 5", "A", "0", "<none>"},
        {"if 1 == 1 { if 1 == 2 { $A = 1 } $B = 2 }", "B", "2", "<none>"},
        {"ifcalc $12 > 5 + 6 { $A = 1 }", "A", "1", "<none>"},        // the name itself: 12 > 11
        {"$X = 1 ifcalc $X > 5 + 6 { $A = 1 }", "A", "1", "<none>"},  // the text "X" > "11"
        {"goto \"NEXT.SHT\" $A = 1", "A", "0", "NEXT.SHT"},
        {"goto $WHERE", nullptr, nullptr, "0"},
        {"$WHERE = \"HALL.SHT\" goto $WHERE", nullptr, nullptr, "HALL.SHT"},
        {"nop 0 nop 12 nop 200 $A = 4", "A", "4", "<none>"},
        {"$A = 1 bytes (255) $A = 2", "A", "1", "<none>"},
        {"exists \"NOFILE\"", "FEXISTS", "0", "<none>"},
        {"load \"NOFILE\"", "IOERROR", "1", "<none>"},
    };
    for (const auto &c : cases) {
        InitScores();
        EXPECT_EQ(run(c.script), c.result) << c.script;
        if (c.var) {
            EXPECT_EQ(var(c.var), c.value) << c.script;
        }
    }
}

TEST_F(ScoreTest, StoreTruncatesAndFillsUp) {
    Store("NAME", std::string(70, 'v').c_str());
    EXPECT_EQ(var("NAME"), std::string(64, 'v'));
    Store("ABCDEFGHIJKLMNOP", "1");  // kept as its first 12 characters only
    EXPECT_EQ(var("ABCDEFGHIJKL"), "1");
    EXPECT_EQ(var("ABCDEFGHIJKLMNOP"), "0");
    for (int i = 0; i < 300; ++i) Store(("V" + std::to_string(i)).c_str(), "x");
    EXPECT_EQ(var("V253"), "x");
    EXPECT_EQ(var("V254"), "0");  // 256 entries: NAME, ABCDEFGHIJKL, V0..V253
    Store("NAME", "changed");     // a full store still changes existing variables
    EXPECT_EQ(var("NAME"), "changed");
}

TEST_F(ScoreTest, NxlRegistersAndDiskNumber) {
    EXPECT_EQ(GetNXLScore(3), 0);
    AssignNXLScore(3, -12);
    EXPECT_EQ(var("NXL-SCORE3"), "-12");
    EXPECT_EQ(GetNXLScore(3), -12);
    EXPECT_EQ(GetDiskNumber(), 0);
    Store("CD", "2");
    EXPECT_EQ(GetDiskNumber(), 2);
}

TEST_F(ScoreTest, MalformedScriptsEndWithoutReadingOutside) {
    auto eval = [](std::vector<std::uint8_t> bytes) {
        // An exact-size heap copy so that a read past the end is seen.
        auto copy = std::make_unique<std::uint8_t[]>(bytes.size() ? bytes.size() : 1);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        const char *r = EvaluateScore(copy.get(), bytes.size());
        return std::string(r ? r : "<none>");
    };
    // No 0xFF at the end: the records run, then the script ends.
    EXPECT_EQ(eval({1, 6, '$', 'A', 0, '1', 0}), "<none>");
    EXPECT_EQ(var("A"), "1");
    // A length that does not match the payload ends the script there.
    InitScores();
    EXPECT_EQ(eval({1, 9, '$', 'A', 0, '1', 0, 1, 5, '$', 'B', 0, '2', 0, 0xFF}), "<none>");
    EXPECT_EQ(var("A"), "0");
    EXPECT_EQ(var("B"), "0");
    // An operand without its NUL inside the record.
    EXPECT_EQ(eval({6, 4, 'A', 'B', 'C', 0xFF}), "<none>");
    // Lengths of 0 and negative ones, in execution and in block skipping.
    EXPECT_EQ(eval({12, 0, 0xFF}), "<none>");
    EXPECT_EQ(eval({3, 6, '1', 0, 0x11, '2', 0, 12, 0x80, 5, 1, 0xFF}), "<none>");
    // A failing condition with no block end and no 0xFF.
    EXPECT_EQ(eval({3, 6, '1', 0, 0x11, '2', 0, 6, 3, 'X', 0}), "<none>");
    // Truncations of a real script at every length.
    auto full = script("$A = 1 if $A == 1 { $B = $A + 2 $C = \"x\" . $B } goto \"END.SHT\"");
    for (std::size_t n = 0; n < full.size(); ++n)
        eval(
            std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(eval(full), "END.SHT");
}

TEST_F(ScoreTest, TorvaRndDrawsGamesNotDone) {
    static int next;
    static std::vector<int> draws;
    TheShotState().ScoreRandom = [](std::uint16_t n) -> std::uint16_t {
        draws.push_back(n);
        return static_cast<std::uint16_t>(next % n);
    };
    // One game left (4): slot 1 gets it, the others "0".
    for (int n = 1; n <= 9; ++n)
        Store(("TORVA_DONE" + std::to_string(n)).c_str(), n == 4 ? "0" : "1");
    next = 0;
    draws.clear();
    EXPECT_EQ(run("draw-games"), "<none>");
    EXPECT_EQ(var("TORVA_GAME1"), "4");
    EXPECT_EQ(var("TORVA_GAME2"), "0");
    EXPECT_EQ(var("TORVA_GAME3"), "0");
    EXPECT_EQ(draws, std::vector<int>{1});
    // None left: nothing changes.
    Store("TORVA_DONE4", "1");
    Store("TORVA_GAME1", "7");
    draws.clear();
    TorvaRnd();
    EXPECT_EQ(var("TORVA_GAME1"), "7");
    EXPECT_TRUE(draws.empty());
    // All left: three different games, the k-th of those not yet drawn.
    InitScores();
    next = 1;
    draws.clear();
    TorvaRnd();
    EXPECT_EQ(var("TORVA_GAME1"), "2");
    EXPECT_EQ(var("TORVA_GAME2"), "3");
    EXPECT_EQ(var("TORVA_GAME3"), "4");
    EXPECT_EQ(draws, (std::vector<int>{9, 8, 7}));
    EXPECT_NE(log().find("rnd = 1 from 9\n\r"), std::string::npos);
    TheShotState().ScoreRandom = Random;
}

TEST_F(ScoreTest, ScoreFilesSaveAndLoadBack) {
    Store("GOLD", "12");
    Store("ROOM", "HALL");
    EXPECT_EQ(run("save \"GAME1.SAV\""), "<none>");
    EXPECT_EQ(var("IOERROR"), "0");
    std::string file = get("GAME1.SAV");
    ASSERT_EQ(file.size(), 19968u);
    EXPECT_EQ(file.substr(0, 5), std::string("GOLD\0", 5));
    EXPECT_EQ(file.substr(13, 3), std::string("12\0", 3));
    EXPECT_EQ(file.substr(78, 4), "ROOM");

    run("exists \"GAME1.SAV\"");
    EXPECT_EQ(var("FEXISTS"), "1");
    InitScores();
    Store("GOLD", "0");
    run("load \"GAME1.SAV\"");
    EXPECT_EQ(var("GOLD"), "12");
    EXPECT_EQ(var("ROOM"), "HALL");
    EXPECT_EQ(var("IOERROR"), "0");
}

TEST_F(ScoreTest, AShortScoreFileFailsAndChangesItsBytesOnly) {
    std::string shortFile(100, 0);
    std::memcpy(&shortFile[0], "NEW", 3);
    std::memcpy(&shortFile[13], "9", 1);
    put("SHORT.SAV", shortFile);
    Store("FIRST", "1");
    Store("SECOND", "2");
    Store("THIRD", "3");
    run("load \"SHORT.SAV\"");
    EXPECT_EQ(var("IOERROR"), "1");
    EXPECT_EQ(var("NEW"), "9");
    // Bytes 78..99 cleared the start of entry 1 (which then took IOERROR);
    // entry 2 lies beyond them.
    EXPECT_STREQ(TheShotState().ScoreStore[1].identifier, "IOERROR");
    EXPECT_STREQ(TheShotState().ScoreStore[2].identifier, "THIRD");
    EXPECT_STREQ(TheShotState().ScoreStore[2].value, "3");
}

TEST_F(ScoreTest, ASaveOntoTheCdRomFailsAndKeepsTheDisc) {
    std::filesystem::create_directories(root_ / "d" / "TORVA1");
    std::ofstream(root_ / "d" / "TORVA1" / "TITLE1.LBM", std::ios::binary) << "picture";
    vpc::dos().mount('D', {root_ / "d"}, "TORVA1");  // the CD-ROM drive: read-only
    Store("GOLD", "1");
    run("save \"D:\\TORVA1\\TITLE1.LBM\"");
    EXPECT_EQ(var("IOERROR"), "1");
    std::ifstream in(root_ / "d" / "TORVA1" / "TITLE1.LBM", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "d" / "TORVA1"), {}), 1);
}

TEST_F(ScoreTest, AFailedSaveKeepsTheOldFile) {
    Store("GOLD", "1");
    run("save \"KEEP.SAV\"");
    std::string before = get("KEEP.SAV");
    Store("GOLD", "2");
    vpc::dos().setFreeSpace('C', 100);
    run("save \"KEEP.SAV\"");
    EXPECT_EQ(var("IOERROR"), "1");
    EXPECT_EQ(get("KEEP.SAV"), before);
    vpc::dos().setFreeSpace('C', std::nullopt);
    // Names that would leave the drive's folder are refused like a missing file.
    run("save \"..\\\\OUT.SAV\"");
    EXPECT_EQ(var("IOERROR"), "1");
    EXPECT_FALSE(std::filesystem::exists(root_ / "OUT.SAV"));
}

TEST_F(ScoreTest, LogScoresListsTheStore) {
    Store("A", "1");
    Store("B", "two");
    LogScores();
    EXPECT_NE(log().find("Scores:\n\rA - 1\n\rB - two\n\r"), std::string::npos);
}

}  // namespace
}  // namespace shottest
