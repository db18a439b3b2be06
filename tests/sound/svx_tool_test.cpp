// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/sound/svx_command.h"

namespace {

std::string tempPath(const std::string &name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

// A stereo 16-bit WAV of a sine.
void writeWav(const std::string &path, int rate, double seconds, double hz) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    int n = static_cast<int>(rate * seconds);
    std::vector<short> s(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(2 * i)] = s[static_cast<std::size_t>(2 * i + 1)] =
            static_cast<short>(std::lround(16000 * std::sin(2 * M_PI * hz * i / rate)));
    sf_writef_short(f, s.data(), n);
    sf_close(f);
}

std::vector<std::uint8_t> readAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

int rises(const std::vector<std::int8_t> &b) {
    int n = 0;
    for (std::size_t i = 1; i < b.size(); ++i)
        if (b[i - 1] < 0 && b[i] >= 0) ++n;
    return n;
}

TEST(SvxTool, EncodeConvertsRateAndKeepsThePitch) {
    struct Case {
        int inRate;
        std::vector<std::string> options;
        std::uint16_t rate;
        std::uint32_t oneShot, repeat;
    };
    for (const Case &c :
         {Case{22050, {}, 16000, 16000, 0}, Case{16000, {"--rate=8000"}, 8000, 8000, 0},
          Case{44100, {"--loop=4000:2000"}, 16000, 4000, 2000},
          Case{44100, {"--loop=4000"}, 16000, 4000, 12000}}) {
        SCOPED_TRACE(c.inRate);
        std::string wav = tempPath("in.wav"), out = tempPath("out.8svx");
        writeWav(wav, c.inRate, 1.0, 250);
        std::vector<std::string> args = {"8svx", "encode", wav, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        ASSERT_EQ(tools::SvxCommand(static_cast<int>(argv.size()), argv.data()), 0);

        tools::SvxParsed p;
        std::string err;
        ASSERT_TRUE(tools::ParseSvx(readAll(out), p, err)) << err;
        ASSERT_TRUE(p.haveHeader);
        EXPECT_EQ(p.chunks.front().id, "VHDR");
        EXPECT_EQ(p.chunks.back().id, "BODY");
        EXPECT_EQ(p.sample.samplesPerSec, c.rate);
        EXPECT_EQ(p.sample.compression, 0);
        EXPECT_EQ(p.sample.oneShotHiSamples, c.oneShot);
        EXPECT_EQ(p.sample.repeatHiSamples, c.repeat);
        EXPECT_EQ(p.sample.body.size(), c.oneShot + c.repeat);
        // 250 Hz for as long as the body lasts.
        double secs = static_cast<double>(p.sample.body.size()) / c.rate;
        EXPECT_NEAR(rises(p.sample.body), 250 * secs, 2);
        std::remove(wav.c_str());
        std::remove(out.c_str());
    }
}

TEST(SvxTool, RefusesBadInputAndOptions) {
    std::string wav = tempPath("bad.wav"), out = tempPath("bad.8svx");
    writeWav(wav, 16000, 0.1, 250);
    for (std::vector<std::string> args :
         {std::vector<std::string>{"encode", "/nonexistent.wav", out},
          {"encode", wav, out, "--loop=5000"},
          {"encode", wav, out, "--loop=x"},
          {"encode", wav, out, "--rate=12"},
          {"dump", "/nonexistent.8svx"},
          {"transmogrify"}}) {
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        EXPECT_NE(tools::SvxCommand(static_cast<int>(argv.size()), argv.data()), 0) << args.back();
    }
    EXPECT_FALSE(std::ifstream(out).good());  // nothing half-written is left
    std::remove(wav.c_str());
}

TEST(SvxTool, ParseRejectsWhatIsNotAWholeSvx) {
    tools::SvxSample s;
    s.body.assign(100, 5);
    auto bytes = tools::BuildSvx(s);
    tools::SvxParsed p;
    std::string err;
    EXPECT_TRUE(tools::ParseSvx(bytes, p, err));
    EXPECT_EQ(p.sample.body.size(), 100u);
    auto cut = bytes;
    cut.resize(bytes.size() - 10);
    EXPECT_FALSE(tools::ParseSvx(cut, p, err));
    EXPECT_NE(err.find("BODY"), std::string::npos);
    auto ilbm = bytes;
    std::memcpy(ilbm.data() + 8, "ILBM", 4);
    EXPECT_FALSE(tools::ParseSvx(ilbm, p, err));
}

}  // namespace
