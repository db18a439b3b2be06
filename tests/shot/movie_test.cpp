// SPDX-License-Identifier: GPL-3.0-or-later
// A small movie built with qvxtool, played by the whole player on the
// headless host with scripted input: every way of leaving a shot once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/headless/script.h"
#include "platform/host/options.h"
#include "platform/host/quick_save.h"
#include "platform/host/runner.h"
#include "platform/machine/machine.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"
#include "player/shot/shot_runner.h"
#include "player/startup/main.h"
#include "support/scratch.h"
#include "tools/iff/iff_write.h"
#include "tools/shot/shot_source.h"

namespace shottest {
namespace {

const std::map<std::string, std::string> kMovie = {
    {"START.SHT", R"(backdrop { file "PIC.LBM" type picture fade cut }
        input { mode pointer }
        event hotspot { polygon (40,40) (280,40) (280,160) (40,160) avenue goto "DIGIT.SHT" { chance 1 } })"},
    {"DIGIT.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
        event digit 2 { avenue goto "WRONG.SHT" { chance 1 } }
        event digit 3 { avenue goto "CANCEL.SHT" { chance 1 } })"},
    {"CANCEL.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
        event cancel { avenue goto "TIMER.SHT" { chance 1 } })"},
    {"TIMER.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
        event timeout { secs 2 tenths 5 avenue goto "CURSOR.SHT" { chance 1 } })"},
    {"CURSOR.SHT", R"(backdrop { file "PIC.LBM" }
        input { mode cursor-frame box-width 2 erase-colour 0 draw-colour 1 }
        event hotspot { polygon (20,80) (60,80) (60,120) (20,120) avenue goto "WRONG.SHT" { chance 1 } }
        event hotspot { polygon (200,80) (240,80) (240,120) (200,120) avenue goto "KEYPAD.SHT" { chance 1 } })"},
    {"KEYPAD.SHT", R"(backdrop { file "PIC.LBM" } input { mode keypad }
        event cancel { avenue goto "WRONG.SHT" { chance 1 } }
        event hotspot { avenue goto "REDIR.SHT" { chance 1 } })"},
    {"REDIR.SHT",
     R"(backdrop { file "NOSUCH.LBM" } input { mode pointer } script { goto "SAVE.SHT" })"},
    {"SAVE.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
        script { $GOLD = 12 save "GAME.SAV" }
        event digit 1 { avenue goto "LOAD.SHT" { chance 1 script { $GOLD = 0 } } })"},
    {"LOAD.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
        script { load "GAME.SAV" if $GOLD == 12 { $CD = 2 } }
        event digit 2 { avenue end-of-disk { chance 1 } })"},
};

// Steps at ticks from power-on, well apart so that each shot is up first.
const char *kScript = R"(
600 click 160 100
700 key 3
800 key Esc
1300 key Right
1360 key Enter
1500 key Enter
1600 key 1
1700 key 2
)";

class MovieTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testsupport::FreshTestFolder("qvx-movie");
        std::filesystem::create_directories(root_ / "c");
        std::filesystem::create_directories(root_ / "d");
        testsupport::CopyDefaultBanks(root_ / "c");
        for (const auto &[name, source] : kMovie) {
            std::vector<std::uint8_t> bytes;
            std::string error;
            ASSERT_TRUE(qvxtool::CompileShotSource(name, source, bytes, error)) << error;
            write("d/" + name, bytes);
        }
        // A two-colour picture: grey with a white square.
        tools::Indexed pic;
        pic.width = 320;
        pic.height = 200;
        pic.planes = 1;
        pic.palette = {0x404040, 0xFFFFFF};
        pic.pix.resize(320 * 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                pic.pix[static_cast<std::size_t>(y * 320 + x)] =
                    x > 100 && x < 200 && y > 50 && y < 150;
        write("d/PIC.LBM", tools::EncodeIlbm(pic, tools::IlbmOptions{}));
    }
    void TearDown() override {
        vpc::setHostOptions({});
        std::filesystem::remove_all(root_);
    }
    void write(const std::string &rel, const std::vector<std::uint8_t> &bytes) {
        testsupport::WriteBytes(root_ / rel, bytes);
    }
    std::string read(const std::string &rel) {
        std::ifstream in(root_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root_;
};

// Runs the player on the movie with an input script; `became` gets each
// shot that became current with its tick, sampled every tick.
int play(const std::filesystem::path &root, int build, const char *script,
         std::vector<std::pair<std::string, std::int64_t>> &became, std::string &output,
         std::vector<std::string> args = {}, std::int64_t limitTicks = 4000,
         const std::string &label = "TORVA1") {
    vpc::HostOptions o;
    o.build = build;
    vpc::setHostOptions(o);
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    machine.setTimeLimit(vpc::ticksToNanos(limitTicks));
    vpc::setCurrentMachine(&machine);
    TheShotState().CurrentShot = nullptr;  // the shot of an earlier run lived in that run's memory
    vpc::dos().mount('C', {root / "c"}, "HARDDISK");
    vpc::dos().mount('D', {root / "d"}, label);
    vpc::dos().setCurrentDrive('C');
    std::vector<vpc::ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(vpc::parseInputScript(script, "movie.txt", steps, error)) << error;
    vpc::scheduleInputScript(machine, std::move(steps));
    machine.events().addPeriodic(60, [&] {
        std::string now = TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "";
        if (became.empty() || became.back().first != now) became.emplace_back(now, machine.ticks());
    });
    args.insert(args.begin(), "QVXPLAY");
    int code = vpc::runOnMachine(machine, args, QvxMain);
    output = machine.console().output();
    vpc::setCurrentMachine(nullptr);
    return code;
}

TEST_F(MovieTest, EveryWayOutOfAShotOnce) {
    std::vector<std::pair<std::string, std::int64_t>> became;
    std::string output;
    int code = play(root_, 431, kScript, became, output);

    EXPECT_EQ(code, 0);
    const std::string end =
        "Disk One Complete.\nInsert Disk Two and type 'DISK2' <Return> to play.\n";
    ASSERT_GE(output.size(), end.size()) << output;
    EXPECT_EQ(output.substr(output.size() - end.size()), end) << output;

    std::string log = read("c/QVXEXEC.LOG");
    std::vector<std::string> shots;
    for (std::size_t p = 0; (p = log.find("Shot = ", p)) != std::string::npos; p += 7)
        shots.push_back(log.substr(p + 7, log.find('\n', p) - p - 7));
    EXPECT_EQ(shots, (std::vector<std::string>{"START.SHT", "DIGIT.SHT", "CANCEL.SHT", "TIMER.SHT",
                                               "CURSOR.SHT", "KEYPAD.SHT", "REDIR.SHT", "SAVE.SHT",
                                               "LOAD.SHT"}))
        << log;
    EXPECT_EQ(read("c/GAME.SAV").size(), 19968u);

    std::int64_t timerAt = -1, cursorAt = -1;
    for (auto &[name, tick] : became) {
        if (name == "TIMER.SHT") timerAt = tick;
        if (name == "CURSOR.SHT") cursorAt = tick;
        EXPECT_NE(name, "REDIR.SHT");  // a redirected shot never becomes current
    }
    EXPECT_EQ(cursorAt - timerAt, 252);
}

TEST_F(MovieTest, Build432DropsInputMadeWhileThePictureFades) {
    // FADE.SHT fades through black; a digit pressed during the fade is taken
    // by build 4.31 once the shot runs and dropped by build 4.32.
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(qvxtool::CompileShotSource(
        "FADE.SHT", R"(backdrop { file "PIC.LBM" fade black } input { mode pointer }
        event digit 1 { avenue goto "AFTER.SHT" { chance 1 } })",
        bytes, error))
        << error;
    write("d/FADE.SHT", bytes);
    ASSERT_TRUE(qvxtool::CompileShotSource(
        "AFTER.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer })", bytes, error));
    write("d/AFTER.SHT", bytes);
    for (int build : {431, 432}) {
        std::vector<std::pair<std::string, std::int64_t>> became;
        std::string output;
        // The key goes down a few ticks after the shot became current, while it fades in.
        std::int64_t fadeStart = -1;
        {
            std::vector<std::pair<std::string, std::int64_t>> probe;
            std::string out;
            play(root_, build, "", probe, out, {"-S", "FADE.SHT"}, 400);
            for (auto &[name, tick] : probe)
                if (name == "FADE.SHT") fadeStart = tick;
        }
        ASSERT_GE(fadeStart, 0);
        std::string script = std::to_string(fadeStart + 5) + " key 1\n";
        play(root_, build, script.c_str(), became, output, {"-S", "FADE.SHT"}, 400);
        bool after = false;
        for (auto &[name, tick] : became) after = after || name == "AFTER.SHT";
        EXPECT_EQ(after, build == 431) << "build " << build;
    }
}

}  // namespace
}  // namespace shottest

namespace shottest {
namespace {

TEST_F(MovieTest, QuickLoadReturnsToTheSavedShotAndTheRouteGoesOnAsBefore) {
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    vpc::registerQuickSaveScriptActions();  // the runner's set-up does this for a real run
    // Saved while DIGIT.SHT runs; two shots later the save is restored and the
    // movie is played on from there as the uninterrupted run played it.
    const char *script = R"(
600 click 160 100
650 quicksave 1
700 key 3
800 key Esc
900 quickload 1
1000 key 3
1100 key Esc
1600 key Right
1660 key Enter
1800 key Enter
1900 key 1
2000 key 2
)";
    std::vector<std::pair<std::string, std::int64_t>> became;
    std::string output;
    EXPECT_EQ(play(root_, 431, script, became, output), 0);
    ::unsetenv("XDG_DATA_HOME");
    // In the folder of this game's saves: the label TORVA1 without its disc number.
    EXPECT_TRUE(std::filesystem::exists(root_ / "qvx" / "saves" / "TORVA" / "slot1.qvs"));
    std::string log = read("c/QVXEXEC.LOG");
    std::vector<std::string> shots;
    for (std::size_t p = 0; (p = log.find("Shot = ", p)) != std::string::npos; p += 7)
        shots.push_back(log.substr(p + 7, log.find('\n', p) - p - 7));
    EXPECT_EQ(shots, (std::vector<std::string>{"START.SHT", "DIGIT.SHT", "CANCEL.SHT", "TIMER.SHT",
                                               "DIGIT.SHT", "CANCEL.SHT", "TIMER.SHT", "CURSOR.SHT",
                                               "KEYPAD.SHT", "REDIR.SHT", "SAVE.SHT", "LOAD.SHT"}))
        << log;
    EXPECT_NE(output.find("Disk One Complete."), std::string::npos) << output;
}

// Two games on one machine's saves: the same movie under another volume
// label is another game, whose slots the first one's saves never reach.
TEST_F(MovieTest, TwoGamesKeepTheirOwnSlots) {
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    vpc::registerQuickSaveScriptActions();
    const std::filesystem::path saves = root_ / "qvx" / "saves";
    std::vector<std::pair<std::string, std::int64_t>> became;
    std::string output;
    auto shots = [&] {
        std::string log = read("c/QVXEXEC.LOG"), list;
        for (std::size_t p = 0; (p = log.find("Shot = ", p)) != std::string::npos; p += 7)
            list += log.substr(p + 7, log.find('\n', p) - p - 7) + " ";
        std::filesystem::remove(root_ / "c" / "QVXEXEC.LOG");
        return list;
    };
    play(root_, 431, "600 click 160 100\n650 quicksave 1\n700 key 3\n", became, output, {}, 800);
    ASSERT_TRUE(std::filesystem::exists(saves / "TORVA" / "slot1.qvs"));
    shots();
    const std::string first = read("qvx/saves/TORVA/slot1.qvs");
    ASSERT_FALSE(first.empty());
    // The other game finds its slot 1 empty: its quickload goes nowhere.
    play(root_, 431, "600 click 160 100\n700 key 3\n800 key Esc\n900 quickload 1\n", became, output,
         {}, 1000, "OTHER1");
    EXPECT_EQ(shots(), "START.SHT DIGIT.SHT CANCEL.SHT TIMER.SHT ");
    // Its own save goes into its own folder; the first game's stays as it was.
    play(root_, 431, "600 click 160 100\n650 quicksave 1\n", became, output, {}, 700, "OTHER1");
    EXPECT_TRUE(std::filesystem::exists(saves / "OTHER" / "slot1.qvs"));
    EXPECT_EQ(read("qvx/saves/TORVA/slot1.qvs"), first);
    ::unsetenv("XDG_DATA_HOME");
}

// Score scripts that send the player on and on: a shot sending to itself or a
// cycle is a shot that failed to open, however it was reached; a chain of
// exactly the redirects allowed still arrives.
TEST_F(MovieTest, RedirectChainsEndAfterABoundedNumberOfShots) {
    const std::string still = "backdrop { file \"PIC.LBM\" } input { mode pointer }\n";
    std::map<std::string, std::string> shots = {
        {"SELF.SHT", still + "script { goto \"SELF.SHT\" }"},
        {"LOOPA.SHT", still + "script { goto \"LOOPB.SHT\" }"},
        {"LOOPB.SHT", still + "script { goto \"LOOPA.SHT\" }"},
        {"ASK.SHT", still + R"(event digit 1 { avenue goto "LOOPA.SHT" { chance 1 } }
            event digit 2 { avenue nothing { chance 1 script { goto "SELF.SHT" } } }
            event digit 3 { avenue end-of-disk { chance 1 } })"},
        {"C64.SHT", still + "event digit 3 { avenue end-of-disk { chance 1 } }"},
    };
    for (int i = 0; i < kMaxShotRedirects; ++i)
        shots["C" + std::to_string(i) + ".SHT"] =
            still + "script { goto \"C" + std::to_string(i + 1) + ".SHT\" }";
    for (const auto &[name, source] : shots) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(qvxtool::CompileShotSource(name, source, bytes, error)) << name << error;
        write("d/" + name, bytes);
    }
    const std::string gameOver = "LOGGING OUT ALL USERS...\nEND.";
    struct Case {
        const char *start, *script;
        std::string ending, current;  // the last line printed; the only shot that became current
        int asked;                    // "Shot = " lines in the debug log
    } cases[] = {
        {"SELF.SHT", "", "Failed to find data files.", "", kMaxShotRedirects + 1},
        {"ASK.SHT", "300 key 1\n400 key 2\n500 key 3\n", gameOver, "ASK.SHT",
         1 + 2 * (kMaxShotRedirects + 1)},
        {"C0.SHT", "300 key 3\n", gameOver, "C64.SHT", kMaxShotRedirects + 1},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(root_ / "c/QVXEXEC.LOG");
        std::vector<std::pair<std::string, std::int64_t>> became;
        std::string output;
        EXPECT_EQ(play(root_, 431, c.script, became, output, {std::string("-S") + c.start}), 0);
        EXPECT_NE(output.find(c.ending), std::string::npos) << c.start << output;
        std::string log = read("c/QVXEXEC.LOG");
        int asked = 0;
        for (std::size_t p = 0; (p = log.find("Shot = ", p)) != std::string::npos; p += 7) ++asked;
        EXPECT_EQ(asked, c.asked) << c.start;
        EXPECT_EQ(log.find("*Too many redirects") != std::string::npos,
                  c.start != std::string("C0.SHT"))
            << c.start;
        for (auto &[name, tick] : became)
            EXPECT_TRUE(name.empty() || name == c.current) << c.start << ": " << name;
    }
}

}  // namespace
}  // namespace shottest
