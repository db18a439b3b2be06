// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dos/dos.h"
#include "platform/host/options.h"
#include "player/services/localise.h"
#include "player/shot/shot.h"
#include "player/sound/private/sound_state.h"
#include "player/startup/private/startup_state.h"
#include "sound_fixture.h"
#include "tools/sound/svx_file.h"

using namespace soundtest;
using vpc::kNanosPerMilli;
using vpc::kNanosPerSecond;

namespace {

// Shot samples loaded from C: (a temporary folder) in build 4.31, which logs.
class Samples : public SoundTest {
  protected:
    Samples() {
        dir_ = std::filesystem::temp_directory_path() /
               ("qvx-sound-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        vpc::HostOptions o;
        o.build = 431;
        vpc::setHostOptions(o);
        vpc::dos().mount('C', {dir_}, "HARDDISK");
        vpc::dos().setCurrentDrive('C');
        std::string err;
        EXPECT_TRUE(vpc::mixer().startCapture((dir_ / "capture.wav").string(), err)) << err;
        initCard();
    }
    // The capture file's frames (interleaved stereo), once it is closed.
    std::vector<std::int16_t> captured() {
        vpc::mixer().stopCapture();
        SF_INFO info{};
        SNDFILE *f = sf_open((dir_ / "capture.wav").string().c_str(), SFM_READ, &info);
        if (!f) return {};
        std::vector<std::int16_t> s(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_short(f, s.data(), info.frames);
        sf_close(f);
        return s;
    }
    ~Samples() override {
        vpc::setHostOptions({});
        std::filesystem::remove_all(dir_);
    }

    // An 8SVX file of signed samples at `rate`.
    void putSvx(const std::string &name, std::vector<std::int8_t> body, std::uint16_t rate = 16000,
                std::uint8_t compression = 0) {
        tools::SvxSample s;
        s.samplesPerSec = rate;
        s.compression = compression;
        s.oneShotHiSamples = static_cast<std::uint32_t>(body.size());
        s.body = std::move(body);
        put(name, tools::BuildSvx(s));
    }
    void put(const std::string &name, const std::vector<std::uint8_t> &bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string log() {
        std::ifstream f(dir_ / "QVXEXEC.LOG", std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Signed tone for `toneSamples`, then silence up to `total`.
    static std::vector<std::int8_t> burst(int toneSamples, int total, double hz = 400) {
        std::vector<std::int8_t> b(static_cast<std::size_t>(total), 0);
        for (int i = 0; i < toneSamples; ++i)
            b[static_cast<std::size_t>(i)] =
                static_cast<std::int8_t>(std::lround(100 * std::sin(2 * M_PI * hz * i / 16000)));
        return b;
    }
    int bursts(std::int64_t from, std::int64_t to) const {
        int n = 0;
        std::int64_t quiet = 200;
        for (std::int64_t f = from; f < std::min(to, frames()); ++f) {
            if (std::abs(left(f)) > 20) {
                if (quiet >= 200) ++n;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return n;
    }

    std::filesystem::path dir_;
};

TEST_F(Samples, LoopCountsPlayOnceThreeTimesOrUntilStopped) {
    putSvx("BURST.8SV", burst(800, 1600));  // 50 ms of tone in every 100 ms
    struct Case {
        std::int16_t loops;
        int bursts;
        bool stillPlaying;
    };
    for (Case c : {Case{1, 1, false}, Case{3, 3, false}, Case{0, 20, true}}) {
        SCOPED_TRACE(c.loops);
        std::int64_t from = frames();
        vpc::Nanos t0 = machine.now();
        ASSERT_EQ(LoadSample("C:\\BURST.8SV", c.loops), 1);
        EXPECT_EQ(TheSound().SampType, 1);
        EXPECT_EQ(TheSound().SOSStartSample[0].wLoopCount, c.loops == 0 ? 0xFFFF : c.loops);
        EXPECT_EQ(TheSound().SOSStartSample[0].wSampleFlags, c.loops == 1 ? 0x20 : 0x4020);
        StartSample();
        runTo(t0 + 2 * kNanosPerSecond);
        EXPECT_EQ(bursts(from, frames()), c.bursts);
        EXPECT_EQ(sosDIGISamplesPlaying(TheSound().SOSDriverHandle) != 0, c.stillPlaying);
        StopSample();
        EXPECT_EQ(TheSound().SampType, 0);
        runTo(machine.now() + 50 * kNanosPerMilli);
        EXPECT_EQ(left(frames() - 1), 0);
    }
    // What was counted is what the headless capture file holds, frame for frame.
    EXPECT_EQ(captured(), host.frames);
}

TEST_F(Samples, SixtyFourThousandBytesPlayAndOneMoreIsRefused) {
    putSvx("FULL.8SV", burst(64000, 64000));
    putSvx("BIG.8SV", burst(64001, 64001));
    EXPECT_EQ(LoadSample("C:\\BIG.8SV", 1), 0);
    EXPECT_EQ(TheSound().SampType, 0);
    EXPECT_EQ(log(), "Sample too big C:\\BIG.8SV size 64001\n\r");

    ASSERT_EQ(LoadSample("C:\\FULL.8SV", 1), 1);
    vpc::Nanos t0 = machine.now();
    StartSample();
    WaitSample();
    EXPECT_EQ(machine.now() - t0, 4 * kNanosPerSecond);  // 64000 samples at 16000 Hz
    runTo(machine.now() + 50 * kNanosPerMilli);
    EXPECT_EQ(bursts(0, frames()), 1);
}

TEST_F(Samples, FilesThatGiveNothingToPlay) {
    putSvx("PACKED.8SV", burst(800, 800), 16000, 1);
    auto bytes = tools::BuildSvx([] {
        tools::SvxSample s;
        s.oneShotHiSamples = 10;
        s.body.assign(10, 1);
        return s;
    }());
    // Swap the VHDR and BODY chunks: VHDR is 8 + 20 bytes at 12, BODY 8 + 10 bytes after it.
    std::vector<std::uint8_t> swapped(bytes.begin(), bytes.begin() + 12);
    swapped.insert(swapped.end(), bytes.begin() + 40, bytes.end());
    swapped.insert(swapped.end(), bytes.begin() + 12, bytes.begin() + 40);
    put("BODYFIRST.8SV", swapped);
    auto shortBody = bytes;
    shortBody[12 + 8 + 3] = 200;  // the header promises 200 samples, the body has 10
    put("SHORT.8SV", shortBody);

    for (const char *name :
         {"C:\\PACKED.8SV", "C:\\BODYFIRST.8SV", "C:\\SHORT.8SV", "C:\\MISSING.8SV"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadSample(name, 1), 1);
        EXPECT_EQ(TheSound().SampType, 0);
        EXPECT_EQ(TheSound().SampToPlay, 0);
    }
    EXPECT_EQ(log(), "8SVX fileerr!\n");
}

TEST_F(Samples, SoxWrittenFilesPlayAtTheirOwnRate) {
    if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    for (int rate : {16000, 8000}) {
        SCOPED_TRACE(rate);
        std::string cmd = "sox -D -n -r " + std::to_string(rate) + " -b 8 -c 1 -t 8svx '" +
                          (dir_ / "SOX.8SV").string() + "' synth 0.5 sine 440 gain -n -0.1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_EQ(LoadSample("C:\\SOX.8SV", 1), 1);
        EXPECT_EQ(TheSound().SampRate, rate);
        EXPECT_EQ(TheSound().SampLen, rate / 2);
        std::int64_t from = frames();
        vpc::Nanos t0 = machine.now();
        StartSample();
        WaitSample();
        EXPECT_EQ(machine.now() - t0, kNanosPerSecond / 2);
        runTo(machine.now() + 50 * kNanosPerMilli);
        // Rises through a band around zero, so the ringing at the cut does not count.
        int rises = 0;
        bool low = false;
        for (std::int64_t f = from; f < frames(); ++f) {
            if (left(f) < -2000) low = true;
            if (low && left(f) > 2000) {
                ++rises;
                low = false;
            }
        }
        EXPECT_NEAR(rises, 220, 2);  // 440 Hz for half a second
    }
}

Sample sampleRecord(const char *file, std::int8_t comm, std::int8_t type, std::int16_t loops = 1) {
    Sample s{};
    std::snprintf(s.sa_FileName, sizeof s.sa_FileName, "%s", file);
    s.sa_AudioComm = comm;
    s.sa_AudioType = type;
    s.sa_Loops = loops;
    return s;
}

// What a shot's sample record does to the sample that plays: leave it, wait
// for its end, or cut it, then load the new one (or nothing).
TEST_F(Samples, ShotSampleRecordsWaitStopOrLeaveThePlayingSample) {
    TheStartup().DataDrive = 'C';
    TheStartup().DataPath[0] = 0;
    putSvx("FIRST.8SV", burst(8000, 8000));   // half a second
    putSvx("SECOND.8SV", burst(1600, 1600));  // a tenth
    struct Case {
        std::int8_t comm, type;
        vpc::Nanos returnsAfter;
        bool secondLoaded, firstStillPlays;
        const char *log;
    };
    for (Case c : {Case{0, 1, 0, false, true, ""},
                   Case{1, 1, kNanosPerSecond / 2, true, false, "Wait Sample!\n\r"},
                   Case{2, 2, 0, true, false, ""}, Case{2, 0, 0, false, false, ""}}) {
        SCOPED_TRACE(static_cast<int>(c.comm) * 10 + c.type);
        std::filesystem::remove(dir_ / "QVXEXEC.LOG");
        Sample first = sampleRecord("FIRST.8SV", 2, 1);
        ASSERT_EQ(InitSample(&first), 1);
        StartSample();
        vpc::Nanos t0 = machine.now();
        Sample second = sampleRecord("SECOND.8SV", c.comm, c.type);
        InitSample(&second);
        EXPECT_EQ(machine.now() - t0, c.returnsAfter);
        EXPECT_EQ(TheSound().SampToPlay == 1 && TheSound().SampLen == 1600, c.secondLoaded);
        EXPECT_EQ(sosDIGISamplesPlaying(TheSound().SOSDriverHandle) != 0, c.firstStillPlays);
        EXPECT_EQ(log(), c.log);
        Sample silence = sampleRecord("", 2, 0);
        InitSample(&silence);
        EXPECT_EQ(sosDIGISamplesPlaying(TheSound().SOSDriverHandle), 0);
    }
    InitSample(nullptr);
}

}  // namespace
