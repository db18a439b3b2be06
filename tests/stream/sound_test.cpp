// SPDX-License-Identifier: GPL-3.0-or-later
// Stream sound and effects on the mixer, checked on what the host hears.
#include "player/sound/sound.h"

#include <sndfile.h>

#include <cmath>

#include "platform/soundkit/mixer.h"
#include "player/startup/private/startup_state.h"
#include "player/stream/private/stream_state.h"
#include "stream_fixture.h"

namespace streamtest {
namespace {

class StreamSound : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        TheStartup().FullDigitalAudio = 1;
        TheStartup().SBCompatible = 0;
        ASSERT_EQ(SND_Init(1, 0, static_cast<std::int16_t>(0xE015), 0x220, 5, 1, "SoundBlaster16"),
                  1);
        savePng("p.png", pattern(32, 8, 4, 1));
    }
    void TearDown() override {
        SND_UnInit();
        TheStartup().FullDigitalAudio = 0;
        StreamTest::TearDown();
    }
    // A mono 16000 Hz sine of `seconds`.
    void saveTone(const std::string &name, double seconds, double hz) {
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE *f = sf_open((root / name).c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        std::vector<float> s(static_cast<std::size_t>(seconds * 16000));
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<float>(0.6 *
                                      std::sin(2 * M_PI * hz * static_cast<double>(i) / 16000.0));
        sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
        sf_close(f);
    }
    // Loudness of the left channel over [from, to) seconds of virtual time.
    double rms(double from, double to) {
        vpc::mixer().catchUp();
        auto a = static_cast<std::size_t>(from * 44100), b = static_cast<std::size_t>(to * 44100);
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t i = a; i < b && 2 * i < host.heard.size(); ++i, ++n)
            sum += double(host.heard[2 * i]) * host.heard[2 * i];
        return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
    }
    // The tick (from the first sample the host kept) at which the sound is first
    // heard, or -1 when it never is.
    double onsetTick() {
        vpc::mixer().catchUp();
        for (std::size_t i = 0; 2 * i < host.heard.size(); ++i)
            if (std::abs(host.heard[2 * i]) >= 1000) return static_cast<double>(i) / 44100.0 * 60.0;
        return -1;
    }
    // Plays a stream of pictures up to tick 300 with `seconds` of a 441 Hz tone
    // as its sound, placed by `options` ("from 0 lead 120").
    void playTone(double seconds, const std::string &options) {
        saveTone("tone.wav", seconds, 441);
        build("screen width 320 height 200 depth 8 audio 16000\nsound tone.wav " + options + "\n" +
              pictures(300) + "end\n");
        mode256();
        EXPECT_EQ(play(), 0);
    }
    // Pictures every 10 ticks up to `ticks`, so the stream runs that long.
    static std::string pictures(int ticks) {
        std::string s;
        for (int t = 0; t <= ticks; t += 10) s += "picture p.png at " + std::to_string(t) + "\n";
        return s;
    }
};

TEST_F(StreamSound, PlaysWithoutAGapFromTheSecondBufferToTheLast) {
    playTone(3.0, "from 0 lead 120");
    EXPECT_EQ(TheStream().XLAudRdy, 3);
    EXPECT_EQ(TheStream().XLAudStopAtBuf, 2);
    EXPECT_EQ(TheStream().XLAudNoMore, 1);
    // Three buffers of one second, heard back to back from the start, then silence.
    for (double t = 0.1; t < 2.9; t += 0.05)
        EXPECT_GT(rms(t, t + 0.05), 3000) << "at " << t << " s";
    EXPECT_LT(rms(3.2, 4.5), 10);
}

// The stream's sound starts once two of its buffers are in, never on the first:
// with no lead each second of sound arrives as it is due, so the second buffer
// is complete with the slice at 1.75 s (tick 105), the first at tick 45.
TEST_F(StreamSound, SoundStartsWhenItsSecondBufferIsIn) {
    playTone(4.0, "from 0 lead 0");
    const double tick = onsetTick();
    EXPECT_GE(tick, 105) << "the sound started at tick " << tick
                         << ", before its second buffer was in";
    EXPECT_LT(tick, 110) << "the sound started at tick " << tick
                         << ", long after its second buffer was in";
}

// With clone timing the picture clock follows the sound: a picture is shown
// its time code's ticks after the stream's sound began, however late in the
// stream the sound starts.
TEST_F(StreamSound, CloneTimingKeepsPicturesOnTheSoundHoweverLateItStarts) {
    saveTone("tone.wav", 6.0, 441);
    Image late = pattern(32, 8, 4, 2);
    savePng("late.png", late);
    for (int from : {30, 150}) {
        SCOPED_TRACE("sound from tick " + std::to_string(from));
        TheStartup().SBCompatible = 1;
        build(
            "screen width 320 height 200 depth 8 audio 16000\n"
            "sound tone.wav from " +
            std::to_string(from) + "\npicture p.png at 0\npicture late.png at 300\n" +
            "picture p.png at 420\nend\n");
        host.frames.clear();
        vpc::mixer().catchUp();
        host.heard.clear();
        mode256();
        const vpc::Nanos start = machine->now();
        EXPECT_EQ(play(), 0);
        const double soundTick = onsetTick();
        ASSERT_GE(soundTick, 0) << "the sound was never heard";
        const Rgb want = render(late, 0, 0);
        double shownTick = -1;
        for (auto &f : host.frames)
            if (f.pixels == want) {
                shownTick = static_cast<double>(f.at - start) / vpc::ticksToNanos(1);
                break;
            }
        ASSERT_GE(shownTick, 0) << "the picture at 300 was never shown";
        EXPECT_NEAR(shownTick - soundTick, 300, 3)
            << "the picture at 300 came at tick " << shownTick << ", the sound began at tick "
            << soundTick;
    }
}

TEST_F(StreamSound, ATriggeredEffectPlaysAtItsPicture) {
    saveTone("fx.wav", 0.5, 600);
    build(
        "screen width 320 height 200 depth 8 audio 16000\n"
        "effect fx.wav\n"
        "picture p.png at 60 fx 0 8000\n" +
        pictures(150) + "end\n");
    mode256();
    EXPECT_EQ(play(), 0);
    EXPECT_LT(rms(0.1, 0.95), 10);
    EXPECT_GT(rms(1.05, 1.45), 3000);
    EXPECT_LT(rms(1.6, 2.4), 10);
}

TEST_F(StreamSound, OtherRatesAndReducedDigitalAudioPlaySilently) {
    saveTone("tone.wav", 2.0, 441);
    build(
        "screen width 320 height 200 depth 8 audio 22050\n"
        "sound tone.wav\n" +
            pictures(100) + "end\n",
        "A.NXL");
    build(
        "screen width 320 height 200 depth 8 audio 16000\n"
        "sound tone.wav\n" +
            pictures(100) + "end\n",
        "B.NXL");
    mode256();
    EXPECT_EQ(play("A.NXL"), 0);
    EXPECT_EQ(TheStream().XLAudRdy, 0);
    TheStartup().FullDigitalAudio = 0;
    EXPECT_EQ(play("B.NXL"), 0);
    EXPECT_EQ(TheStream().XLAudRdy, 0);
    EXPECT_LT(rms(0, 4), 10);
}

}  // namespace
}  // namespace streamtest
