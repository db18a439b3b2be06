// SPDX-License-Identifier: GPL-3.0-or-later
// How a headless run of the player ends, as started from the command line: a
// quit request (the script's quit, a signal) or Ctrl+Esc ends it from any
// wait, a sample that never ends included; a run that waits for input no script gives stops
// with exit status 3 and says so; otherwise --max-ticks bounds it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/headless/script.h"
#include "platform/host/runner.h"
#include "player/startup/main.h"
#include "support/scratch.h"
#include "tools/common/indexed_png.h"
#include "tools/iff/iff_write.h"
#include "tools/nxl/nxl_encode.h"
#include "tools/nxl/nxl_source.h"
#include "tools/shot/shot_source.h"
#include "tools/sound/svx_file.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

class RunEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testsupport::FreshTestFolder("qvx-run-end");
        fs::create_directories(root_ / "c");
        fs::create_directories(root_ / "d");
        testsupport::CopyDefaultBanks(root_ / "c");
        const std::pair<const char *, const char *> shots[] = {
            // Digit 1 takes an avenue whose sample loops for ever: the avenue
            // waits for its end. Digit 2 acts on nothing.
            {"START.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
                event digit 1 { avenue goto "START.SHT" { chance 1
                    sample { file "LOOP.8SV" command stop type load loops 0 } } })"},
            {"TIMED.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
                event timeout { secs 4 avenue goto "START.SHT" { chance 1 } })"},
            // A sample heard for ever, and one heard four times (two seconds).
            {"ENDLESS.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
                sample { file "LOOP.8SV" command stop type load loops 0 })"},
            {"FOURTIMES.SHT", R"(backdrop { file "PIC.LBM" } input { mode pointer }
                sample { file "LOOP.8SV" command stop type load loops 4 })"},
            // A stream whose last view waits for Enter.
            {"WAIT.SHT", R"(backdrop { file "WAIT.NXL" type stream } input { mode pointer }
                event digit 1 { avenue goto "START.SHT" { chance 1 } })"},
            // Streams that end into a picture shot, which waits.
            {"S256.SHT", R"(backdrop { file "S256.NXL" type stream } input { mode pointer }
                event digit 0 { avenue goto "START.SHT" { chance 1 } })"},
            {"S16.SHT", R"(backdrop { file "S16.NXL" type stream } input { mode pointer }
                event digit 0 { avenue goto "START.SHT" { chance 1 } })"},
            {"S256CUT.SHT", R"(backdrop { file "S256.NXL" type stream } input { mode pointer }
                event digit 0 { avenue goto "CUT.SHT" { chance 1 } })"},
            {"CUT.SHT", R"(backdrop { file "PIC.LBM" type picture fade cut }
                input { mode pointer })"},
        };
        for (auto [name, source] : shots) {
            std::vector<std::uint8_t> bytes;
            std::string error;
            ASSERT_TRUE(qvxtool::CompileShotSource(name, source, bytes, error)) << error;
            testsupport::WriteBytes(root_ / "d" / name, bytes);
        }
        tools::Indexed pic;
        pic.width = 320;
        pic.height = 200;
        pic.planes = 1;
        pic.palette = {0x404040, 0xFFFFFF};
        pic.pix.assign(320 * 200, 0);
        testsupport::WriteBytes(root_ / "d/PIC.LBM", tools::EncodeIlbm(pic, tools::IlbmOptions{}));
        tools::IndexedImage view;
        view.width = 320;
        view.height = 200;
        view.palette = {{0, 0, 0}, {200, 200, 200}};
        view.pixels.assign(320 * 200, 1);
        ASSERT_EQ(tools::writeIndexedPng((root_ / "d/view.png").string(), view), "");
        nxltool::Source src;
        ASSERT_EQ(nxltool::parseSource("screen width 320 height 200 depth 8\n"
                                       "picture view.png at 0\n"
                                       "input slot 0 wait\non select stop 1 once\nend\n",
                                       "wait", src),
                  "");
        std::vector<std::uint8_t> stream;
        ASSERT_EQ(nxltool::encodeSource(src, "wait", (root_ / "d").string(), stream), "");
        testsupport::WriteBytes(root_ / "d/WAIT.NXL", stream);
        // A 256-colour stream of two pictures, a 16-colour one of doubled lines.
        tools::IndexedImage other = view, half;
        other.palette = {{0, 0, 0}, {40, 200, 90}};
        ASSERT_EQ(tools::writeIndexedPng((root_ / "d/other.png").string(), other), "");
        half.width = 320;
        half.height = 100;
        for (int i = 0; i < 16; ++i)
            half.palette.push_back(
                {static_cast<std::uint8_t>(i * 16), 90, static_cast<std::uint8_t>(255 - i * 16)});
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 320; ++x)
                half.pixels.push_back(static_cast<std::uint8_t>((x / 20 + y / 10) % 16));
        ASSERT_EQ(tools::writeIndexedPng((root_ / "d/half.png").string(), half), "");
        for (auto [name, text] :
             {std::pair{"S256.NXL",
                        "screen width 320 height 200 depth 8\n"
                        "picture view.png at 0\npicture other.png at 30\nend\n"},
              std::pair{"S16.NXL",
                        "screen width 320 height 200 depth 4\n"
                        "picture half.png at 0 mode double\nend\n"}}) {
            nxltool::Source s;
            ASSERT_EQ(nxltool::parseSource(text, name, s), "");
            std::vector<std::uint8_t> bytes;
            ASSERT_EQ(nxltool::encodeSource(s, name, (root_ / "d").string(), bytes), "");
            testsupport::WriteBytes(root_ / "d" / name, bytes);
        }
        tools::SvxSample loop;
        loop.samplesPerSec = 8000;
        loop.body.assign(4000, 40);
        loop.oneShotHiSamples = 4000;
        testsupport::WriteBytes(root_ / "d/LOOP.8SV", tools::BuildSvx(loop));
        // A script step that raises a signal, as a user's Ctrl+C in the terminal.
        vpc::registerScriptAction("raise",
                                  [](const std::vector<std::string> &,
                                     std::string &) -> std::optional<vpc::ScriptAction> {
                                      return
                                          [](vpc::Machine &, std::int64_t) { std::raise(SIGTERM); };
                                  });
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs qvxplay headless with the script; the exit status, and what it
    // printed on standard output and standard error.
    int run(const std::string &script, const std::string &start, std::string &out, std::string &err,
            const std::vector<std::string> &more = {}) {
        const fs::path scriptFile = root_ / "script.txt";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> args = {"qvxplay",
                                         "--headless",
                                         "--build=4.31",
                                         "--max-ticks=3000",
                                         "--drive=C:" + (root_ / "c").string(),
                                         "--drive=D:" + (root_ / "d").string() + "@TORVA1",
                                         "--start-dir=C:\\",
                                         "-S",
                                         start};
        if (!script.empty()) args.insert(args.begin() + 2, "--script=" + scriptFile.string());
        args.insert(args.begin() + 2, more.begin(), more.end());
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int code =
            vpc::runProgram(static_cast<int>(args.size()), argv.data(), "qvxplay", QvxMain);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    fs::path root_;
};

// The ticks of the shots taken, from the debug log.
int shotsTaken(const fs::path &log) {
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    int n = 0;
    for (std::size_t p = 0; (p = text.find("Shot = ", p)) != std::string::npos; p += 7) ++n;
    return n;
}

TEST_F(RunEnd, AQuitRequestOrCtrlEscEndsThePlayerFromAnEndlessSample) {
    struct Case {
        const char *how, *script;
    } cases[] = {
        {"the script's quit", "200 key 1\n400 quit\n"},
        {"a signal", "200 key 1\n400 raise\n"},
        {"Ctrl+Esc", "200 key 1\n400 key Ctrl+Esc\n"},
    };
    for (const Case &c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.script, "START.SHT", out, err), 0) << c.how;
        EXPECT_TRUE(out.ends_with("User Aborted.\n")) << c.how << ": " << out << err;
        EXPECT_EQ(err.find("--max-ticks"), std::string::npos) << c.how << ": " << err;
        EXPECT_EQ(shotsTaken(root_ / "c/QVXEXEC.LOG"), 1) << c.how;  // still in the avenue
        fs::remove(root_ / "c/QVXEXEC.LOG");
    }
}

TEST_F(RunEnd, AHeadlessRunWaitingForInputNoScriptGivesStopsWithStatusThree) {
    struct Case {
        const char *what, *script, *start;
        int code;
        std::int64_t fromTick, toTick;  // where the run stopped
    } cases[] = {
        {"no script", "", "START.SHT", 3, 72, 400},
        {"a script done", "500 key 2\n", "START.SHT", 3, 502, 600},
        {"a time-out to come first", "", "TIMED.SHT", 3, 72 + 5 * 72, 900},
        {"a stream waiting for a key", "", "WAIT.SHT", 3, 72, 400},
        {"a sample heard for ever", "", "ENDLESS.SHT", 3, 72, 400},
        {"a sample to end first", "", "FOURTIMES.SHT", 3, 72 + 120, 600},
        {"a key held, repeating", "500 down Right\n", "START.SHT", 0, 3000, 3000},
    };
    for (const Case &c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.script, c.start, out, err), c.code) << c.what << ": " << err;
        long long tick = -1;
        const char *format = c.code == 3
                                 ? "qvx: tick %lld: the program waited for input that no script "
                                   "gives\n"
                                 : "qvx: stopped after %lld ticks of virtual time (--max-ticks)\n";
        EXPECT_EQ(std::sscanf(err.c_str(), format, &tick), 1) << c.what << ": " << err;
        EXPECT_GE(tick, c.fromTick) << c.what;
        EXPECT_LE(tick, c.toTick) << c.what;
        fs::remove(root_ / "c/QVXEXEC.LOG");
    }
}

// "tick hash" lines of a frame hash file.
std::vector<std::string> hashLines(const fs::path &file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

long long tickOf(const std::string &line) {
    return std::stoll(line.substr(0, line.find(' ')));
}

// A run that stops waiting for input hands over the picture on the screen at
// that moment: up to the stop its frames are those of the same run kept going
// by a later script line, tick for tick, and it holds no picture the kept run
// never showed.
TEST_F(RunEnd, ARunStoppedWaitingForInputEndsWithThePictureOnTheScreen) {
    for (const char *start : {"S256.SHT", "S16.SHT", "S256CUT.SHT", "START.SHT"}) {
        SCOPED_TRACE(start);
        std::string out, err;
        const fs::path stopped = root_ / "stopped.txt", kept = root_ / "kept.txt";
        ASSERT_EQ(run("", start, out, err, {"--frame-hashes=" + stopped.string()}), 3) << err;
        long long stop = -1;
        ASSERT_EQ(std::sscanf(err.c_str(), "qvx: tick %lld:", &stop), 1) << err;
        ASSERT_EQ(run(std::to_string(stop + 100) + " key 2\n", start, out, err,
                      {"--frame-hashes=" + kept.string()}),
                  3)
            << err;
        std::vector<std::string> a = hashLines(stopped), b = hashLines(kept);
        std::vector<std::string> upToStop;
        for (const std::string &line : b)
            if (tickOf(line) <= stop) upToStop.push_back(line);
        EXPECT_EQ(a, upToStop) << "stopped at tick " << stop;
        fs::remove(root_ / "c/QVXEXEC.LOG");
    }
}

}  // namespace
}  // namespace startup_test
