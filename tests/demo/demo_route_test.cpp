// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the demo movie headless from disc one to the end of the game along
// scripted routes, one player run per disc as the disc batch commands do, and
// checks the shots taken (from the debug log) and the closing messages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBin = fs::path(QVX_BINARY_DIR) / "bin";
const fs::path kDemo = fs::path(QVX_BINARY_DIR) / "demo";

// A route script that ships with the demo (demo/routes/), which play.sh
// also uses for headless play.
std::string route(const char *name) {
    std::ifstream f(fs::path(QVX_SOURCE_DIR) / "demo/routes" / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class DemoRoute : public ::testing::Test {
  protected:
    fs::path work;

    void SetUp() override {
        ASSERT_TRUE(fs::exists(kDemo / "disc1/TORVA1/START.SHT")) << "the demo is not built";
        // A folder of its own: other builds may run the same test at the same time.
        std::string dir = (fs::temp_directory_path() / "qvx-demo-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        work = dir;
        for (const char *bank : {"melodic.bnk", "drum.bnk"})
            fs::copy_file(fs::path(QVX_BINARY_DIR) / "banks" / bank, work / bank);
    }
    void TearDown() override { fs::remove_all(work); }

    // Runs the player on disc n with the input script; returns its standard output.
    std::string playDisc(int n, const std::string &script, int maxTicks = 6000,
                         const fs::path &disc = {}, const std::string &hostOptions = "") {
        fs::path scriptFile = work / ("disc" + std::to_string(n) + ".script");
        std::ofstream(scriptFile) << script;
        const fs::path folder = disc.empty() ? kDemo / ("disc" + std::to_string(n)) : disc;
        std::string cmd = "cd '" + work.string() + "' && '" + (kBin / "qvxplay").string() +
                          "' --headless --build=4.31 --max-ticks=" + std::to_string(maxTicks) +
                          " --drive=D:'" + folder.string() + "'@QVXDEMO" + std::to_string(n) +
                          " --script='" + scriptFile.string() + "' " + hostOptions + " -P TORVA" +
                          std::to_string(n) + "/ 2>&1";
        std::string out;
        if (std::FILE *p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            std::size_t got;
            while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
            EXPECT_EQ(pclose(p), 0) << out;
        }
        return out;
    }

    // The shots run, in order, from the debug log of every run so far (in
    // the folder the player ran in).
    std::vector<std::string> shots(const fs::path &folder = {}) const {
        std::ifstream log(work / folder / "QVXEXEC.LOG");
        std::vector<std::string> r;
        std::string line;
        while (std::getline(log, line)) {
            // Log lines end in "\n\r": the \r opens the next line.
            while (!line.empty() && line.front() == '\r') line.erase(0, 1);
            while (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("Shot = ", 0) == 0 && line.find(".SHT") != std::string::npos)
                r.push_back(line.substr(7));
        }
        return r;
    }
    std::string log(const fs::path &folder = {}) const {
        std::ifstream f(work / folder / "QVXEXEC.LOG");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

const char kDiscOneDone[] =
    "Disk One Complete.\nInsert Disk Two and type 'DISK2' <Return> to play.";
const char kDiscTwoDone[] =
    "Disk Two Complete.\nInsert Disk Three and type 'DISK3' <Return> to play.";
const char kGameOver[] =
    "TORVAMIND PROGRAM TERMINATED.\nXRT SYSTEM SHUTDOWN IMMINENT.\nLOGGING OUT ALL USERS...\nEND.";

// The shots of the main route (demo/routes/main*.txt) across the three discs,
// and the score carried from disc to disc in the score file.
void expectMainRoute(const std::vector<std::string> &route, const std::string &log,
                     const fs::path &folder) {
    ASSERT_EQ(route.size(), 17u) << log;
    const std::vector<std::string> fixed = {
        "START.SHT", "MODES1.SHT",  "MODES2.SHT", "MODES3.SHT",  "HAM1.SHT",
        "HAM2.SHT",  "LAMP.SHT",    "WHEEL.SHT",  "SUNRISE.SHT", "END1.SHT",
        "START.SHT", "CAMERAS.SHT", "DRAW.SHT"};
    EXPECT_EQ(std::vector<std::string>(route.begin(), route.begin() + 13), fixed);
    // The draw deals one of the games left open and redirects to it.
    EXPECT_TRUE(route[13] == "GAME2.SHT" || route[13] == "GAME5.SHT" || route[13] == "GAME7.SHT")
        << route[13];
    EXPECT_EQ(route[14], "END2.SHT");
    EXPECT_EQ(route[15], "START.SHT");
    EXPECT_TRUE(route[16] == "FINAL1.SHT" || route[16] == "FINAL2.SHT") << route[16];
    EXPECT_NE(log.find("SCORE - 10"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "DEMO.SAV"));
    EXPECT_EQ(fs::file_size(folder / "DEMO.SAV"), 19968u);
}

// The main route: each shot left by its main input or its time-out, the
// streams played to their ends; one player process per disc.
TEST_F(DemoRoute, MainRoutePlaysToTheEndOfTheGame) {
    std::string out = playDisc(1, route("main1.txt"));
    EXPECT_NE(out.find(kDiscOneDone), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    out = playDisc(2, route("main2.txt"));
    EXPECT_NE(out.find(kDiscTwoDone), std::string::npos) << out;
    out = playDisc(3, route("main3.txt"));
    EXPECT_NE(out.find(kGameOver), std::string::npos) << out;
    expectMainRoute(shots(), log(), work);
}

// The demo as play.sh gives it: the installer run from disc one installs it
// to C:, then the batch runner plays DISK1 there with the three discs in D:,
// the player running in-process once per disc; the runner changes the disc
// at each disk-change message and runs the next disk's batch file.
TEST_F(DemoRoute, InstalledFromDiscOneAndPlayedThroughTheBatchRunner) {
    const std::string cmd = "QVX_BUILD_DIR='" + std::string(QVX_BINARY_DIR) + "' QVX_DEMO_WORK='" +
                            work.string() + "' '" + QVX_SOURCE_DIR +
                            "/demo/play.sh' --tour --headless --build=4.31 --max-ticks=20000 2>&1";
    std::string out;
    if (std::FILE *p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
        EXPECT_EQ(pclose(p), 0) << out;
    }
    const fs::path installed = work / "c/GAMES/TORVA";
    std::ifstream bat(installed / "DISK2.BAT", std::ios::binary);
    std::stringstream batText;
    batText << bat.rdbuf();
    EXPECT_EQ(batText.str(), "DIR D: >nul:\r\nQVXPLAY -P TORVA2/ ");

    // Each disk's batch file runs after the message of the disk before.
    std::size_t at = 0;
    for (const char *step : {"C:\\GAMES\\TORVA>QVXPLAY -P TORVA1/", kDiscOneDone,
                             "C:\\GAMES\\TORVA>QVXPLAY -P TORVA2/", kDiscTwoDone,
                             "C:\\GAMES\\TORVA>QVXPLAY -P TORVA3/", kGameOver}) {
        const std::size_t found = out.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " after " << at << "\n" << out;
        at = found;
    }
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    // The configuration the installer wrote is the one the player uses.
    EXPECT_NE(out.find("Digital Configuration: SoundBlaster16"), std::string::npos) << out;
    EXPECT_NE(out.find("Midi Configuration:    FM"), std::string::npos) << out;
    // Each run of the player starts with the memory of the first: what the
    // one before left allocated went back at its end.
    std::vector<std::string> free;
    for (std::size_t p = out.find("Free memory after loading: "); p != std::string::npos;
         p = out.find("Free memory after loading: ", p + 1))
        free.push_back(out.substr(p, out.find('\n', p) - p));
    ASSERT_EQ(free.size(), 3u) << out;
    EXPECT_EQ(free[1], free[0]);
    EXPECT_EQ(free[2], free[0]);

    expectMainRoute(shots("c/GAMES/TORVA"), log("c/GAMES/TORVA"), installed);
}

// The other ways: the call and return, the second buttons, the chime, the
// lamp caught green, Enter stopping both streams and Enter ending the game.
TEST_F(DemoRoute, SecondRouteTakesTheOtherWays) {
    // Each input waits for its shot to be up; a shot entered again (AGAIN)
    // and a shot already up are reached by ticks from the last wait.
    std::string enters;  // the lamp: red three times, then green
    for (int i = 0; i < 7; ++i) enters += (i ? "+30" : "+93") + std::string(" key Enter\n");
    std::string out = playDisc(1,
                               "0 wait shot START.SHT\n"
                               "+62 click 160 160\n"  // KEYS: a call
                               "+0 wait shot KEYS.SHT\n"
                               "+100 key Esc\n"  // back to the title
                               "+0 wait shot START.SHT\n"
                               "+71 click 160 122\n"  // PLAY
                               "+0 wait shot MODES1.SHT\n"
                               "+112 key Right\n"  // AGAIN: the same shot again
                               "+20 key Enter\n"
                               "+130 key Enter\n"  // NEXT
                               "+0 wait shot MODES2.SHT\n"
                               "+71 key 2\n"  // the chime, the shot stays
                               "+100 key Enter\n"
                               "+0 wait shot MODES3.SHT\n"
                               "+71 key Enter\n"  // BACK to 640 x 200
                               "+0 wait shot MODES2.SHT\n"
                               "+71 key Enter\n"
                               "+0 wait shot MODES3.SHT\n"
                               "+70 key Right\n"
                               "+20 key Enter\n"
                               "+0 wait shot HAM2.SHT\n"
                               "+64 key Esc\n"
                               "+0 wait shot LAMP.SHT\n" +
                                   enters +
                                   "+220 key Enter\n+20 key Enter\n+20 key Enter\n"
                                   "+20 key Enter\n");  // stop the sunrise
    EXPECT_NE(out.find(kDiscOneDone), std::string::npos) << out;
    out = playDisc(2,
                   "0 wait shot START.SHT\n+62 key Enter\n"
                   "+0 wait shot CAMERAS.SHT\n+80 key Right\n+60 key Enter\n");
    EXPECT_NE(out.find(kDiscTwoDone), std::string::npos) << out;
    out = playDisc(3, "0 wait shot START.SHT\n+312 key Enter\n");
    EXPECT_NE(out.find(kGameOver), std::string::npos) << out;

    std::vector<std::string> route = shots();
    const std::vector<std::string> discOne = {
        "START.SHT",  "KEYS.SHT",   "START.SHT",  "MODES1.SHT",  "MODES1.SHT",
        "MODES2.SHT", "MODES3.SHT", "MODES2.SHT", "MODES3.SHT",  "HAM1.SHT",
        "HAM2.SHT",   "LAMP.SHT",   "WHEEL.SHT",  "SUNRISE.SHT", "END1.SHT"};
    ASSERT_GE(route.size(), discOne.size() + 7) << log();
    EXPECT_EQ(std::vector<std::string>(route.begin(), route.begin() + 15), discOne);
    EXPECT_EQ(route[16], "CAMERAS.SHT");
    std::string l = log();
    EXPECT_NE(l.find("LAMP - GREEN"), std::string::npos);  // the frame-bound avenues
    std::size_t lamp = l.find("Shot = LAMP.SHT");
    ASSERT_NE(lamp, std::string::npos);
    std::string atLamp = l.substr(lamp, l.find("Shot = WHEEL.SHT") - lamp);
    EXPECT_NE(atLamp.find("avenum 2"), std::string::npos) << atLamp;  // red: the buzz
    EXPECT_NE(l.find("SUNRISE - STOPPED"), std::string::npos);        // stop event 3
    EXPECT_NE(l.find("CAMERAS - STOPPED"), std::string::npos);
    EXPECT_NE(l.find("FEXISTS - 1"), std::string::npos);
    EXPECT_NE(l.find("FRAMES - MANY"), std::string::npos);  // NXL-SCORE0 came back from the stream
}

// The 16-bit samples of a WAV file's data chunk.
std::vector<std::int16_t> WavSamples(const fs::path &file) {
    std::ifstream f(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), {});
    std::vector<std::int16_t> out;
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        const auto u8 = [&](std::size_t i) { return static_cast<std::uint8_t>(b[i]); };
        std::uint32_t len = u8(pos + 4) | u8(pos + 5) << 8 | u8(pos + 6) << 16 |
                            static_cast<std::uint32_t>(u8(pos + 7)) << 24;
        if (b.compare(pos, 4, "data") == 0) {
            for (std::size_t i = pos + 8; i + 1 < b.size() && i + 1 < pos + 8 + len; i += 2)
                out.push_back(static_cast<std::int16_t>(u8(i) | u8(i + 1) << 8));
            break;
        }
        pos += 8 + len + (len & 1);
    }
    return out;
}

// Zeroes the sound of an 8SVX file (its BODY), keeping its length.
void Silence(const fs::path &file) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    std::string b((std::istreambuf_iterator<char>(f)), {});
    std::size_t body = b.find("BODY");
    ASSERT_NE(body, std::string::npos) << file;
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(body + 8), b.end(), '\0');
    f.seekp(0);
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
}

// The spoken welcome of the title and the chime of digit 2 on MODES2 are
// heard: silencing either file changes what the player plays.
TEST_F(DemoRoute, WelcomeAndChimeAreHeard) {
    const std::string script =
        "0 wait shot START.SHT\n+62 click 160 122\n+0 wait shot MODES1.SHT\n+112 key Enter\n"
        "+0 wait shot MODES2.SHT\n+71 key 2\n+300 key LShift\n";
    auto capture = [&](const char *name, const char *silenced) {
        const fs::path disc = work / name;
        fs::copy(kDemo / "disc1", disc, fs::copy_options::recursive);
        if (silenced) Silence(disc / "TORVA1" / silenced);
        const fs::path wav = work / (std::string(name) + ".wav");
        // The last key keeps the run going past the chime until --max-ticks.
        playDisc(1, script, 700, disc, "--capture-audio='" + wav.string() + "'");
        return WavSamples(wav);
    };
    const std::vector<std::int16_t> all = capture("all", nullptr);
    ASSERT_GT(all.size(), 44100u * 2 * 10);
    for (const char *sample : {"WELCOME.8SV", "CHIME.8SV"}) {
        const std::vector<std::int16_t> without = capture(sample, sample);
        ASSERT_EQ(without.size(), all.size()) << sample;
        // Half a second of clear difference at the least.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            differing += std::abs(all[i] - without[i]) > 64;
        EXPECT_GT(differing, 44100u) << sample << " is not heard";
    }
}

}  // namespace
