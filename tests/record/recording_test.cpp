// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings of disc one of the demo along its main route (title, the mode
// pictures, an animation and a stream): the file holds what the frame and
// audio captures hold, is the same on every run, and a recording that cannot
// be written never stops the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/png.h"
#include "platform/host/record/frame_scale.h"
#include "platform/machine/time.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = fs::path(QVX_BINARY_DIR) / "bin";
const fs::path kDemo = fs::path(QVX_BINARY_DIR) / "demo";

struct Result {
    std::string output;
    int status = -1;
};

Result shell(const std::string &cmd) {
    Result r;
    if (std::FILE *p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, got);
        r.status = pclose(p);
    }
    return r;
}

bool haveFfmpeg() {
    return shell("command -v ffmpeg && command -v ffprobe").status == 0;
}

class Recording : public ::testing::Test {
  protected:
    fs::path work;

    void SetUp() override {
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        ASSERT_TRUE(fs::exists(kDemo / "disc1/TORVA1/START.SHT")) << "the demo is not built";
        work = testsupport::FreshTestFolder("qvx-record");
        testsupport::CopyDefaultBanks(work);
    }
    void TearDown() override {
        if (!work.empty()) fs::remove_all(work);
    }

    // Plays disc one along its main route with the given host options, to
    // its end or for `ticks` of virtual time.
    Result play(const std::string &options, int ticks = 6000) {
        return shell("cd '" + work.string() + "' && '" + (kBin / "qvxplay").string() +
                     "' --headless --max-ticks=" + std::to_string(ticks) + " --drive=D:'" +
                     (kDemo / "disc1").string() + "'@QVXDEMO1 --script='" + QVX_SOURCE_DIR +
                     "/demo/routes/main1.txt' " + options + " -P TORVA1/");
    }

    std::string probe(const std::string &file, const std::string &entries) {
        return shell("ffprobe -v error -show_entries " + entries + " -of default=nw=1 '" +
                     (work / file).string() + "'")
            .output;
    }
};

std::string readFile(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

constexpr char kDiscOneDone[] = "Disk One Complete.";

TEST_F(Recording, HoldsThePicturesAndTheSoundOfTheCaptures) {
    const Result r = play("--record=rec.mkv --capture-frames=frames --capture-audio=sound.wav");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_NE(r.output.find(kDiscOneDone), std::string::npos) << r.output;

    // One lossless picture stream at 1280 x 960 and one FLAC stream.
    EXPECT_EQ(probe("rec.mkv", "stream=codec_type,codec_name,width,height,sample_rate,channels"),
              "codec_name=ffv1\ncodec_type=video\nwidth=1280\nheight=960\n"
              "codec_name=flac\ncodec_type=audio\nsample_rate=44100\nchannels=2\n");

    // The sound, sample for sample.
    const std::string pcm =
        "ffmpeg -nostdin -v error -i '%s' -map 0:a -f s16le -acodec pcm_s16le "
        "- | md5sum";
    auto decodeSum = [&](const std::string &f) {
        char cmd[1024];
        std::snprintf(cmd, sizeof cmd, pcm.c_str(), (work / f).string().c_str());
        return shell(cmd).output;
    };
    EXPECT_EQ(decodeSum("rec.mkv"), decodeSum("sound.wav"));

    // The file lasts as long as the sound: the last picture is held to the end.
    const double seconds = std::stod(probe("rec.mkv", "format=duration").substr(9));
    const double wavSeconds =
        static_cast<double>(fs::file_size(work / "sound.wav") - 44) / (44100.0 * 4);
    EXPECT_NEAR(seconds, wavSeconds, 0.03);

    // Every picture, at the refresh it appeared: the pictures decoded in one
    // tick end with the one captured for that tick, scaled to 4:3.
    std::vector<long long> ptsMs;
    {
        std::istringstream lines(
            shell("ffprobe -v error -select_streams v -show_entries frame=pts -of csv=p=0 '" +
                  (work / "rec.mkv").string() + "'")
                .output);
        for (std::string line; std::getline(lines, line);) ptsMs.push_back(std::stoll(line));
    }
    ASSERT_GT(ptsMs.size(), 100u);
    std::map<long long, std::size_t> lastOfTick;  // tick -> index of its last picture
    for (std::size_t i = 0; i < ptsMs.size(); ++i) {
        const long long refresh = (ptsMs[i] * vpc::kRetraceHz + 500) / 1000;
        lastOfTick[vpc::nanosToTicks(vpc::periodTime(refresh, vpc::kRetraceHz))] = i;
    }
    std::map<long long, fs::path> captured;
    for (const auto &e : fs::directory_iterator(work / "frames"))
        captured[std::stoll(e.path().stem().string())] = e.path();
    // The first picture is the screen as the recording began.
    lastOfTick.erase(0);
    captured.erase(0);
    std::vector<long long> recordedTicks, capturedTicks;
    for (auto &[t, i] : lastOfTick) recordedTicks.push_back(t);
    for (auto &[t, p] : captured) capturedTicks.push_back(t);
    std::vector<long long> onlyRecorded, onlyCaptured;
    std::set_difference(recordedTicks.begin(), recordedTicks.end(), capturedTicks.begin(),
                        capturedTicks.end(), std::back_inserter(onlyRecorded));
    std::set_difference(capturedTicks.begin(), capturedTicks.end(), recordedTicks.begin(),
                        recordedTicks.end(), std::back_inserter(onlyCaptured));
    ASSERT_TRUE(onlyRecorded.empty() && onlyCaptured.empty())
        << "ticks only recorded: " << testing::PrintToString(onlyRecorded)
        << ", only captured: " << testing::PrintToString(onlyCaptured);

    std::FILE *video = popen(("ffmpeg -nostdin -v error -i '" + (work / "rec.mkv").string() +
                              "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -")
                                 .c_str(),
                             "r");
    ASSERT_NE(video, nullptr);
    const std::size_t frameBytes =
        static_cast<std::size_t>(vpc::kAspectOutputWidth) * vpc::kAspectOutputHeight * 3;
    std::vector<unsigned char> rgb(frameBytes);
    std::map<std::size_t, long long> tickOfLast;
    for (auto &[t, i] : lastOfTick) tickOfLast[i] = t;
    int compared = 0;
    for (std::size_t i = 0; i < ptsMs.size(); ++i) {
        ASSERT_EQ(std::fread(rgb.data(), 1, frameBytes, video), frameBytes) << "picture " << i;
        auto last = tickOfLast.find(i);
        if (last == tickOfLast.end()) continue;
        int w = 0, h = 0;
        std::vector<std::uint32_t> px;
        ASSERT_TRUE(vpc::readPng(captured[last->second].string(), w, h, px));
        const std::vector<std::uint32_t> want = vpc::aspectCorrected({w, h, px});
        std::size_t differ = 0;
        for (std::size_t p = 0; p < want.size(); ++p) {
            const std::uint32_t got = (rgb[p * 3] << 16) | (rgb[p * 3 + 1] << 8) | rgb[p * 3 + 2];
            differ += got != want[p];
        }
        EXPECT_EQ(differ, 0u) << "tick " << last->second;
        ++compared;
    }
    pclose(video);
    EXPECT_EQ(compared, static_cast<int>(captured.size()));
}

TEST_F(Recording, IsTheSameFileOnEveryRun) {
    // The title, the first mode pictures and their fades.
    ASSERT_EQ(play("--record=one.mkv", 900).status, 0);
    ASSERT_EQ(play("--record=two.mkv", 900).status, 0);
    EXPECT_TRUE(readFile(work / "one.mkv") == readFile(work / "two.mkv"));
}

TEST_F(Recording, RawSizeAndH264) {
    ASSERT_EQ(play("--record=raw.mkv --record-size=raw", 600).status, 0);
    // The start-up text screen sets the size; later modes are letterboxed into it.
    EXPECT_EQ(probe("raw.mkv", "stream=codec_name,width,height"),
              "codec_name=ffv1\nwidth=720\nheight=400\ncodec_name=flac\n");
    if (shell("ffmpeg -hide_banner -encoders | grep -q libx264").status != 0)
        GTEST_SKIP() << "this FFmpeg has no libx264";
    ASSERT_EQ(play("--record=small.mp4", 600).status, 0);
    EXPECT_EQ(probe("small.mp4", "stream=codec_name,width,height"),
              "codec_name=h264\nwidth=1280\nheight=960\ncodec_name=aac\n");
}

// A recording that cannot be made or written says why; the game plays on.
TEST_F(Recording, FailuresNeverEndTheGame) {
    fs::create_symlink("/dev/full", work / "full.mkv");
    struct Case {
        const char *option, *message;
    } cases[] = {
        {"--record=nowhere/rec.mkv", "qvx: cannot record: nowhere/rec.mkv: cannot create the file"},
        {"--record=rec.avi", "qvx: cannot record: rec.avi: a recording is a .mkv or .mp4 file"},
        {"--record=full.mkv", "qvx: recording stopped: full.mkv: cannot write"},
    };
    for (const Case &c : cases) {
        const Result r = play(c.option);
        EXPECT_EQ(r.status, 0) << c.option << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.option << "\n" << r.output;
        EXPECT_NE(r.output.find(kDiscOneDone), std::string::npos) << c.option;
    }
}

}  // namespace
