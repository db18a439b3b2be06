// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "player/sound/private/sound_state.h"
#include "player/startup/private/startup_state.h"
#include "player/stream/private/stream_state.h"
#include "sound_fixture.h"

using namespace soundtest;
using vpc::kNanosPerMilli;
using vpc::kNanosPerSecond;

namespace {

class Digital : public SoundTest {};

TEST_F(Digital, DisabledPrintsItAndEveryOperationDoesNothing) {
    EXPECT_EQ(SND_Init(0, 1, 0, 0, 0, 0, "x"), 1);
    EXPECT_EQ(console(), "\x10 Digital Audio Disabled.\n");
    TheStream().XLAudioLen = 16000;
    EXPECT_EQ(InitNXLAudio(16000, TheStream().XLAudioBuf, TheStream().XLAudioBuf,
                           TheStream().XLAudioBuf, TheStream().XLAudioBuf),
              0);
    TheStream().XLFXPlayLen = 100;
    StartNXLFX();
    EXPECT_EQ(TheStream().XLFXPlayLen, 100);
    StartSample();
    StopSample();
    vpc::Nanos before = machine.now();
    WaitSample();
    EXPECT_EQ(machine.now(), before);
    EXPECT_EQ(LoadSample("D:\\ANY.8SV", 1), 1);
    runTo(100 * kNanosPerMilli);
    for (std::int16_t s : host.frames) ASSERT_EQ(s, 0);
}

struct ReportCase {
    const char *title;
    std::uint16_t installed;  // the machine's card
    std::int16_t detect, id, port;
    int result;
    const char *report;
};

class Report : public SoundTest, public ::testing::WithParamInterface<ReportCase> {
  protected:
    static vpc::MachineProfile profileOf(std::uint16_t card) {
        vpc::MachineProfile p;
        p.soundCardId = card;
        return p;
    }
    Report() : SoundTest(profileOf(GetParam().installed)) {}
};

TEST_P(Report, StartUpReport) {
    const ReportCase &c = GetParam();
    EXPECT_EQ(SND_Init(1, c.detect, c.id, c.port, 5, 1, "SoundBlaster16"), c.result);
    EXPECT_EQ(console(), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Report,
    ::testing::Values(
        ReportCase{"configured", 0xE015, 0, static_cast<std::int16_t>(0xE015), 0x220, 1,
                   "\x10 Digital Configuration: SoundBlaster16\n"
                   "           Port Address: 220\n"
                   "           IRQ:          5\n"
                   "           DMA Channel:  1\n"},
        ReportCase{"detected", 0xE015, 1, 0, 0, 1,
                   "\x10 Attempting AutoDetect...\n"
                   "\x10 Digital Configuration: Sound Blaster 16\n"
                   "           Port Address: 220\n"
                   "           IRQ:          5\n"
                   "           DMA Channel:  1\n"},
        ReportCase{"nothing_to_detect", 0, 1, 0, 0, 0,
                   "\x10 Attempting AutoDetect...\n"
                   "\x10 SOS Error: 23 No supported sound card was found.\n"
                   "\x10 No Supported Sound Card could be found.\n"},
        ReportCase{"no_card_configured", 0xE015, 0, 0, 0x220, 0,
                   "\x10 No Supported Sound Card could be found.\n"},
        ReportCase{
            "wrong_port", 0xE015, 0, static_cast<std::int16_t>(0xE015), 0x240, 0,
            "\x10 Digital Configuration: SoundBlaster16\n"
            "           Port Address: 240\n"
            "           IRQ:          5\n"
            "           DMA Channel:  1\n"
            "\x10 SOS Error: 22 The card does not answer at that port, IRQ and DMA channel.\n"}),
    [](const auto &info) { return std::string(info.param.title); });

TEST_F(Digital, TimerServiceMissingFailsTheDriverAndClosesIt) {
    sosTIMERUnInitSystem(0);
    EXPECT_EQ(SND_Init(1, 0, static_cast<std::int16_t>(0xE015), 0x220, 5, 1, "SB"), 0);
    EXPECT_NE(console().find("\x10 SOS Error: 1 "), std::string::npos);
    // The driver was closed again: a second start-up finds it free.
    sosTIMERInitSystem(19, 0);
    EXPECT_EQ(SND_Init(1, 0, static_cast<std::int16_t>(0xE015), 0x220, 5, 1, "SB"), 1);
}

// Four stream buffers of one continuous tone play back to back, the last one
// being the buffer the reader completed without the more-follows flag.
TEST_F(Digital, StreamSoundPlaysItsBuffersWithoutAGapAndStopsAtTheLast) {
    initCard();
    TheStream().XLAudioLen = 16000;
    fillSine(TheStream().XLAudioBuf, 4 * 16000, 441, 16000);
    ASSERT_EQ(InitNXLAudio(16000, TheStream().XLAudioBuf, TheStream().XLAudioBuf + 16000,
                           TheStream().XLAudioBuf + 32000, TheStream().XLAudioBuf + 48000),
              1);
    TheStream().XLAudNoMore = 1;
    TheStream().XLAudStopAtBuf = 3;
    TheSound().XLAudPlaying = 0;
    TheStream().XLAudStarted = 1;
    StartSample();
    EXPECT_EQ(TheSound().XLAudPlaying, 1);
    runTo(3 * kNanosPerSecond + 500 * kNanosPerMilli);
    EXPECT_EQ(TheStream().XLAudStarted, 0);  // the last buffer has been queued
    EXPECT_EQ(sosDIGISamplesPlaying(TheSound().SOSDriverHandle), 1);
    WaitSample();
    EXPECT_EQ(machine.now(), 4 * kNanosPerSecond);
    runTo(machine.now() + 100 * kNanosPerMilli);

    std::int64_t first = heardAt(0);
    double worst = 0;
    for (std::int64_t n = first + 200; n < first + 4 * 44100 - 200; ++n) {
        double ideal =
            100 * 256 * std::sin(2 * M_PI * 441 * static_cast<double>(n - first) / 44100);
        worst = std::max(worst, std::abs(left(n) - ideal));
    }
    EXPECT_LT(worst, 400);
    for (std::int64_t n = heardAt(4 * kNanosPerSecond) + 64; n < frames(); ++n)
        ASSERT_EQ(left(n), 0);
}

TEST_F(Digital, CloneTimingRealignsThePictureClockAtEveryBuffer) {
    struct Case {
        std::int16_t clone;
        std::int32_t jiffy;
        std::int32_t timer;
        std::int32_t jiffyAfter;
    };
    // A count past 127 (a sound that began late) is taken whole, never as a negative byte.
    for (Case c : {Case{1, 50, 10, 0}, Case{1, 200, -140, 0}, Case{0, 50, 0, 50}}) {
        SCOPED_TRACE(c.jiffy);
        initCard();
        TheStartup().SBCompatible = c.clone;
        TheStream().XLAudioLen = 16000;
        std::memset(TheStream().XLAudioBuf, 0x80, 64000);
        InitNXLAudio(16000, TheStream().XLAudioBuf, TheStream().XLAudioBuf + 16000,
                     TheStream().XLAudioBuf + 32000, TheStream().XLAudioBuf + 48000);
        TheStream().XLAudNoMore = 0;
        TheSound().XLAudPlaying = 0;
        TheStream().XLAudStarted = 1;
        TheStream().XLTimer = 0;
        TheStream().XLJiffy = c.jiffy;
        vpc::Nanos t0 = machine.now();
        StartSample();
        runTo(t0 + kNanosPerSecond + kNanosPerMilli);  // just past the first boundary
        EXPECT_EQ(TheStream().XLTimer, c.timer);
        EXPECT_EQ(TheStream().XLJiffy, c.jiffyAfter);
        EXPECT_EQ(TheSound().XLAudPlaying, 2);
        StopSample();
        SND_UnInit();
    }
}

TEST_F(Digital, AFifthEffectStartsAsSoonAsOneEnds) {
    initCard();
    TheStream().XLAudioLen = 16000;
    ASSERT_EQ(InitNXLAudio(16000, TheStream().XLAudioBuf, TheStream().XLAudioBuf + 16000,
                           TheStream().XLAudioBuf + 32000, TheStream().XLAudioBuf + 48000),
              1);
    fillSine(TheStream().XLEffectBuf, 8000, 300, 16000);
    for (int i = 0; i < 4; ++i) {
        TheStream().XLFXPlayPos = static_cast<std::uint16_t>(i * 100);
        TheStream().XLFXPlayLen = static_cast<std::int16_t>(1600 * (i + 1));  // 0.1 s, 0.2 s, ...
        StartNXLFX();
        EXPECT_EQ(TheStream().XLFXPlayLen, 0);
        EXPECT_NE(TheSound().SampleInUse[4 + i], -1);
    }
    TheStream().XLFXPlayPos = 0;
    TheStream().XLFXPlayLen = 800;
    StartNXLFX();  // no free slot: the effect waits
    EXPECT_EQ(TheStream().XLFXPlayLen, 800);
    EXPECT_EQ(sosDIGISamplesPlaying(TheSound().SOSDriverHandle), 4);

    runTo(100 * kNanosPerMilli);  // the first effect has ended
    EXPECT_EQ(TheSound().SampleInUse[4], -1);
    StartNXLFX();
    EXPECT_EQ(TheStream().XLFXPlayLen, 0);
    EXPECT_NE(TheSound().SampleInUse[4], -1);

    // Stopping the stream sound frees the slots; what sounds plays out.
    TheSound().SampType = 2;
    StopSample();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(TheSound().SampleInUse[k], -1);
    EXPECT_EQ(TheSound().SampType, 0);
    EXPECT_EQ(sosDIGISamplesPlaying(TheSound().SOSDriverHandle), 4);
    WaitSample();
    EXPECT_EQ(machine.now(), 400 * kNanosPerMilli);  // the longest effect's end
}

TEST_F(Digital, ReducedDigitalAudioHasNoStreamSound) {
    initCard();
    TheStartup().FullDigitalAudio = 0;
    TheStream().XLAudioLen = 16000;
    EXPECT_EQ(InitNXLAudio(16000, TheStream().XLAudioBuf, TheStream().XLAudioBuf,
                           TheStream().XLAudioBuf, TheStream().XLAudioBuf),
              0);
    TheStream().XLFXPlayLen = 100;
    StartNXLFX();
    EXPECT_EQ(TheStream().XLFXPlayLen, 100);
    EXPECT_EQ(sosDIGISamplesPlaying(TheSound().SOSDriverHandle), 0);
}

}  // namespace
