// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>

#include "kit_fixture.h"
#include "platform/input/keyboard.h"
#include "platform/soundkit/pc_speaker.h"
#include "platform/soundkit/sos.h"

using namespace kittest;
using vpc::kNanosPerMilli;
using vpc::kNanosPerSecond;

namespace {

struct Ended {
    int count = 0;
    WORD handle = 0xFFFF;
    vpc::Nanos at = -1;
};
Ended g_ended;
void onEnd(WORD, WORD, WORD handle) {
    ++g_ended.count;
    g_ended.handle = handle;
    g_ended.at = vpc::pc().now();
}

class DigiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_ended = {};
        ASSERT_EQ(sosDIGIInitSystem(nullptr, 0), 0);
        _SOS_HARDWARE hw{0x220, 5, 1, 0};
        init.wBufferSize = 2048;
        init.wAllocateBuffer = 1;
        init.wSampleRate = 16000;
        ASSERT_EQ(sosDIGIInitDriver(0xE015, &hw, &init, &driver), 0);
        ASSERT_NE(init.lpFillHandler, nullptr);
    }
    void TearDown() override {
        sosDIGIUnInitDriver(driver, 1, 1);
        sosDIGIUnInitSystem();
    }
    _SOS_START_SAMPLE sample(std::vector<std::uint8_t> &d, SosSampleCallback cb = onEnd) {
        _SOS_START_SAMPLE s{};
        s.lpSamplePtr = d.data();
        s.dwSampleSize = static_cast<DWORD>(d.size());
        s.wChannel = _CENTER_CHANNEL;
        s.wVolume = 0x1000;
        s.wSampleFlags = _UNSIGNED_8BIT;
        s.lpCallback = cb;
        return s;
    }

    KitMachine k;
    _SOS_INIT_DRIVER init{};
    HANDLE driver = 0xFFFF;
};

TEST_F(DigiTest, EndCallbackRunsAtTheVirtualTimeTheLastSamplePlays) {
    k.runTo(3 * kNanosPerMilli);
    auto data = sine8(8000, 500, 16000);  // half a second
    auto s = sample(data);
    HANDLE h = sosDIGIStartSample(driver, &s);
    ASSERT_NE(h, _SOS_NO_SAMPLE);
    EXPECT_EQ(sosDIGISamplesPlaying(driver), 1);
    while (sosDIGISamplesPlaying(driver)) k.machine.idle();
    EXPECT_EQ(k.machine.now(), 503 * kNanosPerMilli);
    EXPECT_EQ(g_ended.count, 1);
    EXPECT_EQ(g_ended.handle, h);
    EXPECT_EQ(g_ended.at, 503 * kNanosPerMilli);
    EXPECT_TRUE(sosDIGISampleDone(driver, h));

    // The sound is heard from its start to its end, then silence.
    k.runTo(600 * kNanosPerMilli);
    std::int64_t first = heardAt(3 * kNanosPerMilli), last = heardAt(503 * kNanosPerMilli);
    EXPECT_EQ(countBursts(k, 0, k.frames(), 20, 100), 1);
    for (std::int64_t n = 0; n < first - 4; ++n) ASSERT_EQ(k.left(n), 0) << n;
    for (std::int64_t n = last + 64; n < k.frames(); ++n) ASSERT_EQ(k.left(n), 0) << n;
    int peak = 0;
    for (std::int64_t n = first + 100; n < last - 100; ++n)
        peak = std::max(peak, std::abs(k.left(n)));
    EXPECT_NEAR(peak, 100 * 256, 300);
}

TEST_F(DigiTest, LoopCountsRepeatTheSample) {
    struct Case {
        WORD flags, loops;
        int bursts;
    };
    for (Case c :
         {Case{_UNSIGNED_8BIT, 3, 1}, Case{_UNSIGNED_8BIT | _LOOPING, 1, 1},
          Case{_UNSIGNED_8BIT | _LOOPING, 3, 3}, Case{_UNSIGNED_8BIT | _LOOPING, 0xFFFF, 20}}) {
        SCOPED_TRACE(c.loops);
        std::size_t from = k.host.frames.size() / 2;
        // 50 ms of tone, 50 ms of silence.
        auto data = sine8(800, 400, 16000);
        data.resize(1600, 0x80);
        auto s = sample(data);
        s.wSampleFlags = c.flags;
        s.wLoopCount = c.loops;
        vpc::Nanos t0 = k.machine.now();
        HANDLE h = sosDIGIStartSample(driver, &s);
        k.runTo(t0 + 2 * kNanosPerSecond);
        EXPECT_EQ(countBursts(k, static_cast<std::int64_t>(from), k.frames(), 20, 200), c.bursts);
        EXPECT_EQ(sosDIGISampleDone(driver, h) != 0, c.bursts != 20);
        sosDIGIStopSample(driver, h);
        k.runTo(k.machine.now() + 100 * kNanosPerMilli);
        EXPECT_EQ(k.left(k.frames() - 1), 0);
    }
}

// Four buffers of one continuous sine, each continued from the end callback
// of the one before, are one unbroken tone.
std::vector<std::vector<std::uint8_t>> g_parts;
int g_next = 0;
HANDLE g_driver;
_SOS_START_SAMPLE g_records[4];
void continueNext(WORD, WORD, WORD handle) {
    if (g_next < 4) sosDIGIContinueSample(g_driver, handle, &g_records[g_next++]);
}

TEST_F(DigiTest, ContinuedBuffersFollowWithoutAGap) {
    const int kLen = 4000;
    g_parts.clear();
    for (int i = 0; i < 4; ++i) g_parts.push_back(sine8(kLen, 441, 16000, 100.0, i * kLen));
    for (int i = 0; i < 4; ++i)
        g_records[i] = sample(g_parts[static_cast<std::size_t>(i)], continueNext);
    g_driver = driver;
    g_next = 1;
    HANDLE h = sosDIGIStartSample(driver, &g_records[0]);
    while (!sosDIGISampleDone(driver, h)) k.machine.idle();
    EXPECT_EQ(k.machine.now(), kNanosPerSecond);  // 16000 samples at 16000 Hz
    k.runTo(k.machine.now() + 50 * kNanosPerMilli);

    // Compare with the ideal tone over the whole second, boundaries included.
    std::int64_t first = heardAt(0);
    double worst = 0;
    for (std::int64_t n = first + 200; n < first + 44100 - 200; ++n) {
        double t = static_cast<double>(n - first) / 44100;
        double ideal = 100 * 256 * std::sin(2 * M_PI * 441 * t);
        worst = std::max(worst, std::abs(k.left(n) - ideal));
    }
    EXPECT_LT(worst, 400);  // 8-bit quantisation and resampling, nothing like a gap
}

TEST_F(DigiTest, StopSilencesOnTheExactFrame) {
    std::vector<std::uint8_t> loud(16000, 0xC0);
    auto s = sample(loud);
    HANDLE h = sosDIGIStartSample(driver, &s);
    k.runTo(100 * kNanosPerMilli + 7);
    sosDIGIStopSample(driver, h);
    std::fill(loud.begin(), loud.end(), 0xFF);  // the memory is reused at once
    k.runTo(200 * kNanosPerMilli);
    // Full level up to a short fade that ends on the frame of the stop.
    std::int64_t cut = heardAt(100 * kNanosPerMilli + 7);
    EXPECT_GT(k.left(cut - 33), 16000);
    EXPECT_LT(k.left(cut - 17), 9000);
    EXPECT_GT(k.left(cut - 17), 7000);
    EXPECT_EQ(k.left(cut - 1), 0);
    EXPECT_EQ(k.left(cut), 0);
    EXPECT_EQ(sosDIGISamplesPlaying(driver), 0);
    EXPECT_EQ(g_ended.count, 0);
}

TEST_F(DigiTest, LoudVoicesClipInsteadOfWrapping) {
    std::vector<std::uint8_t> top(8000, 0xFF);
    auto s = sample(top);
    for (int i = 0; i < 3; ++i) ASSERT_NE(sosDIGIStartSample(driver, &s), _SOS_NO_SAMPLE);
    k.runTo(300 * kNanosPerMilli);
    EXPECT_EQ(k.left(heardAt(0) + 2000), 32767);
}

TEST_F(DigiTest, SampleRateOfItsOwnAndChannels) {
    auto data = sine8(11025, 300, 11025);  // one second at 11025 Hz
    auto s = sample(data);
    s.wSampleRate = 11025;
    s.wChannel = _LEFT_CHANNEL;
    sosDIGIStartSample(driver, &s);
    while (sosDIGISamplesPlaying(driver)) k.machine.idle();
    EXPECT_EQ(k.machine.now(), kNanosPerSecond);
    k.runTo(k.machine.now() + 10 * kNanosPerMilli);
    std::int64_t n = heardAt(0) + 5000;
    EXPECT_NE(k.left(n), 0);
    EXPECT_EQ(k.host.frames[static_cast<std::size_t>(2 * n + 1)], 0);  // right side silent
}

TEST_F(DigiTest, RefusedStartsAndHandles) {
    _SOS_START_SAMPLE empty{};
    EXPECT_EQ(sosDIGIStartSample(driver, &empty), _SOS_NO_SAMPLE);
    EXPECT_EQ(sosDIGIStartSample(driver, nullptr), _SOS_NO_SAMPLE);
    EXPECT_EQ(sosDIGIStartSample(7, &empty), _SOS_NO_SAMPLE);
    EXPECT_EQ(sosDIGIStopSample(driver, 999), _ERR_INVALID_HANDLE);
    EXPECT_NE(std::string(sosGetErrorString(_ERR_HARDWARE_SETTINGS)), sosGetErrorString(0xEEEE));
}

TEST(DigiDriver, OpensOnlyTheInstalledCardAtItsSettings) {
    struct Case {
        WORD id, port, irq, dma, error;
    };
    KitMachine k;
    for (Case c : {Case{0xE015, 0x220, 5, 1, 0}, Case{0xE000, 0x220, 5, 1, _ERR_NO_HARDWARE},
                   Case{0xE015, 0x240, 5, 1, _ERR_HARDWARE_SETTINGS},
                   Case{0xE015, 0x220, 7, 1, _ERR_HARDWARE_SETTINGS},
                   Case{0xE015, 0x220, 5, 3, _ERR_HARDWARE_SETTINGS}}) {
        SCOPED_TRACE(c.id);
        sosDIGIInitSystem(nullptr, 0);
        _SOS_HARDWARE hw{c.port, c.irq, c.dma, 0};
        _SOS_INIT_DRIVER init{};
        init.wSampleRate = 15600;
        HANDLE h = 0;
        EXPECT_EQ(sosDIGIInitDriver(c.id, &hw, &init, &h), c.error);
        if (!c.error) {
            EXPECT_EQ(sosDIGIUnInitDriver(h, 1, 1), 0);
        }
        sosDIGIUnInitSystem();
    }
    _SOS_HARDWARE hw{0x220, 5, 1, 0};
    _SOS_INIT_DRIVER init{};
    HANDLE h = 0;
    EXPECT_EQ(sosDIGIInitDriver(0xE015, &hw, &init, &h), _ERR_SYSTEM_NOT_INITIALIZED);
}

// The installer's test playback: a driver with a buffer of the kit's own at
// 15600 Hz, the fill handler on a 32 Hz timer, a raw sample played once at
// full volume, then everything closed again.
TEST(DigiDriver, InstallerTestSampleSequence) {
    KitMachine k;
    std::uint32_t freeBefore = k.machine.memory().largestFree();
    ASSERT_EQ(sosDIGIInitSystem(nullptr, 0), 0);
    ASSERT_EQ(sosTIMERInitSystem(0xFF00, 0), 0);
    _SOS_HARDWARE hw{0x220, 5, 1, 0};
    _SOS_INIT_DRIVER init{};
    init.wBufferSize = 8192;
    init.wAllocateBuffer = 1;
    init.wSampleRate = 15600;
    init.wParam = 19;
    HANDLE driver = 0, timer = 0;
    ASSERT_EQ(sosDIGIInitDriver(0xE015, &hw, &init, &driver), 0);
    ASSERT_NE(init.lpBuffer, nullptr);
    EXPECT_LT(k.machine.memory().largestFree(), freeBefore);
    ASSERT_EQ(sosTIMERRegisterEvent(32, init.lpFillHandler, &timer), 0);

    std::vector<std::uint8_t> raw = sine8(15600, 600, 15600);
    _SOS_START_SAMPLE s{};
    s.lpSamplePtr = raw.data();
    s.dwSampleSize = s.dwSampleByteLength = static_cast<DWORD>(raw.size());
    s.wChannel = _CENTER_CHANNEL;
    s.wVolume = 0x7FFF;
    s.wSampleID = 0x1000;
    s.wSampleFlags = _UNSIGNED_8BIT;
    HANDLE h = sosDIGIStartSample(driver, &s);
    ASSERT_NE(h, _SOS_NO_SAMPLE);
    while (!sosDIGISampleDone(driver, h)) k.machine.idle();
    EXPECT_EQ(k.machine.now(), kNanosPerSecond);

    EXPECT_EQ(sosTIMERRemoveEvent(timer), 0);
    EXPECT_EQ(sosTIMERUnInitSystem(0), 0);
    EXPECT_EQ(sosDIGIUnInitDriver(driver, 1, 1), 0);
    EXPECT_EQ(sosDIGIUnInitSystem(), 0);
    EXPECT_EQ(k.machine.memory().largestFree(), freeBefore);
    EXPECT_EQ(sosDIGIStartSample(driver, &s), _SOS_NO_SAMPLE);  // the driver is closed
}

TEST(Detection, FindsTheCardOfTheMachineProfile) {
    struct Case {
        WORD installed, findHardware;
        WORD firstError, hardwareError;
        WORD reportedId;
    };
    for (Case c : {Case{0xE015, 0xE015, 0, 0, 0xE015}, Case{0xE017, 0xE015, 0, 0, 0xE017},
                   Case{0xE023, 0xE027, 0, _ERR_NO_CARD_FOUND, 0xE023},
                   Case{0, 0xE023, _ERR_NO_CARD_FOUND, _ERR_NO_CARD_FOUND, 0}}) {
        SCOPED_TRACE(c.installed);
        vpc::MachineProfile p;
        p.soundCardId = c.installed;
        p.soundCardPort = 0x22A;
        p.soundCardIrq = 10;
        p.soundCardDma = 3;
        KitMachine k(p);
        _SOS_CAPABILITIES caps{};
        WORD port = 0;
        _SOS_HARDWARE hw{};
        EXPECT_EQ(sosDIGIDetectFindFirst(&caps, &port), _ERR_DETECT_NOT_INITIALIZED);
        ASSERT_EQ(sosDIGIDetectInit(nullptr), 0);
        EXPECT_EQ(sosDIGIDetectFindFirst(&caps, &port), c.firstError);
        if (!c.firstError) {
            EXPECT_EQ(caps.wDeviceID, c.reportedId);
            EXPECT_EQ(port, 0x22A);
            ASSERT_NE(caps.lpPortList, nullptr);
            int n = 0;
            while (caps.lpPortList[n] != _SOS_LIST_END) ++n;
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 6);
            EXPECT_EQ(sosDIGIDetectGetSettings(&hw), 0);
            EXPECT_EQ(hw.wPort, 0x22A);
            EXPECT_EQ(hw.wIRQ, 10);
            EXPECT_EQ(hw.wDMA, 3);
        } else {
            EXPECT_EQ(sosDIGIDetectGetSettings(&hw), _ERR_NO_CARD_FOUND);
        }
        EXPECT_EQ(sosDIGIDetectFindHardware(c.findHardware, &caps, &port), c.hardwareError);
        if (!c.hardwareError) {
            EXPECT_EQ(caps.wDeviceID, c.findHardware);
        }
        EXPECT_EQ(sosDIGIDetectUnInit(), 0);
    }
}

TEST(PcSpeaker, TimerChannelTwoAndPort61SoundATone) {
    KitMachine k;
    auto &keyboard = k.machine.device<vpc::KeyboardController>();  // port 61h is shared with it
    auto &speaker = k.machine.device<vpc::PcSpeaker>();
    vpc::outp(0x43, 0xB6);
    vpc::outp(0x42, 0xA9);  // 1193182 / 1193 = 1000 Hz
    vpc::outp(0x42, 0x04);
    k.runTo(10 * kNanosPerMilli);
    vpc::outp(0x61, vpc::inp(0x61) | 3);
    EXPECT_TRUE(speaker.sounding());
    EXPECT_EQ(speaker.frequency(), 1000);
    k.runTo(110 * kNanosPerMilli);
    vpc::outp(0x61, vpc::inp(0x61) & ~3);
    k.runTo(200 * kNanosPerMilli);
    int rises = 0;
    bool low = false;
    for (std::int64_t n = 0; n < k.frames(); ++n) {
        if (k.left(n) < -vpc::PcSpeaker::kLevel / 2) low = true;
        if (low && k.left(n) > vpc::PcSpeaker::kLevel / 2) {
            ++rises;
            low = false;
        }
    }
    EXPECT_NEAR(rises, 100, 1);  // 100 ms of 1000 Hz
    EXPECT_EQ(keyboard.portB() & 3, 0);
    vpc::outp(0x61,
              vpc::inp(0x61) | 0x80);  // a keyboard acknowledgement still reaches the keyboard
    vpc::outp(0x61, vpc::inp(0x61) & 0x7F);
    EXPECT_EQ(keyboard.acknowledgements(), 1u);
    EXPECT_EQ(k.left(vpc::Mixer::frameAt(10 * kNanosPerMilli) - 1), 0);
    EXPECT_NE(k.left(vpc::Mixer::frameAt(10 * kNanosPerMilli) + 1), 0);
    EXPECT_EQ(k.left(vpc::Mixer::frameAt(110 * kNanosPerMilli)), 0);
}

TEST(Capture, WavFileHoldsEveryFrameFromTimeZero) {
    std::string path = ::testing::TempDir() + "capture_test-" + std::to_string(::getpid()) + ".wav";
    {
        KitMachine k;
        std::string err;
        ASSERT_TRUE(vpc::mixer().startCapture(path, err)) << err;
        k.machine.device<vpc::PcSpeaker>().setTone(441);
        k.runTo(kNanosPerSecond / 2);
        k.machine.device<vpc::PcSpeaker>().off();
        k.runTo(kNanosPerSecond);
    }  // the machine going away closes the file
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 44100);
    std::vector<short> s(static_cast<std::size_t>(info.frames * 2));
    sf_readf_short(f, s.data(), info.frames);
    sf_close(f);
    EXPECT_NE(s[2], 0);  // the tone starts at frame 0 (its first edge is smoothed to 0)
    EXPECT_NE(s[2 * 22049], 0);
    EXPECT_EQ(s[2 * 22050], 0);
    std::remove(path.c_str());

    KitMachine k;
    std::string err;
    EXPECT_FALSE(vpc::mixer().startCapture("/nonexistent-dir/x.wav", err));
    EXPECT_NE(err.find("x.wav"), std::string::npos);
}

}  // namespace
