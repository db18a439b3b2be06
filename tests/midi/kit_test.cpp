// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "midi_fixture.h"
#include "platform/soundkit/midi/fm_synth.h"
#include "platform/soundkit/midi/gm_synth.h"
#include "platform/soundkit/sos_errors.h"
#include "soundkit/kit_fixture.h"

namespace {

using midi_test::MachineTest;

// Three notes, half a second apart, a tenth of a second each, then a drum.
constexpr const char *kTune =
    "division 96\ntempo 0 500000\nprogram 0 0 0\n"
    "note 96 0 60 110 19\nnote 192 0 64 110 19\nnote 288 0 67 110 19\nnote 384 9 38 120 10\nend "
    "480\n";
constexpr double kOnsets[] = {0.5, 1.0, 1.5, 2.0};
constexpr double kTick = 1.0 / 60;

// An organ-like voice that sounds at once and dies at once, so onsets are sharp.
constexpr const char *kTestBank =
    "[ORGAN]\nmod = mult 1 ar 15 sl 0 rr 13 tl 40 eg 1 fm 1\ncar = mult 1 ar 15 sl 0 rr 13 tl 0 eg "
    "1\n";
// Notes 0..37 unused, then a snare on note 38.
const std::string kTestDrums = [] {
    std::string s;
    for (int n = 0; n < 38; ++n) s += "[N" + std::to_string(n) + "]\nunused\n";
    return s +
           "[SNARE]\nvoice = 60\nmod = mult 15 fb 7 ar 15 dr 7 sl 15 rr 13 tl 0 eg 0\ncar = ar 15 "
           "dr 7 sl 15 rr 13 eg 0\n";
}();

class Kit : public MachineTest {
  protected:
    WORD openDriver(WORD device, const std::vector<std::uint8_t> &melodic,
                    const std::vector<std::uint8_t> &drums) {
        EXPECT_EQ(sosMIDIInitSystem(nullptr, 0), 0);
        _SOS_MIDI_HARDWARE hw{0x388, 0, 0};
        _SOS_MIDI_INIT_DRIVER init{};
        WORD h = 0xFFFF;
        EXPECT_EQ(sosMIDIInitDriver(device, &hw, &init, &h), 0);
        if (device == _MIDI_FM) {
            EXPECT_EQ(
                sosMIDISetInsData(h, reinterpret_cast<LPSTR>(midi_test::inMachine(m, melodic)),
                                  static_cast<WORD>(melodic.size())),
                0);
            // The installer's count-style argument: the size comes from the bank's header.
            EXPECT_EQ(
                sosMIDISetInsData(h, reinterpret_cast<LPSTR>(midi_test::inMachine(m, drums)), 1),
                0);
        }
        return h;
    }
    WORD prepare(const std::vector<std::uint8_t> &smf) {
        _SOS_MIDI_INIT_SONG init{midi_test::inMachine(m, smf), nullptr, 0};
        _SOS_MIDI_TRACK_DEVICE map{};
        for (auto &e : map.wTrackDevice) e = _MIDI_MAP_TRACK;
        WORD song = 0xFFFF;
        EXPECT_EQ(sosMIDIInitSong(&init, &map, &song), 0);
        return song;
    }
    void expectOnsets(double floor) {
        auto found = midi_test::onsets(capture.samples, floor);
        ASSERT_EQ(found.size(), std::size(kOnsets));
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], kOnsets[i], kTick) << i;
    }
};

TEST_F(Kit, FmSongPlaysItsNotesOnTimeAndEnds) {
    WORD h = openDriver(_MIDI_FM, midi_test::bankFromText(kTestBank),
                        midi_test::bankFromText(kTestDrums));
    WORD song = prepare(midi_test::song(kTune));
    EXPECT_EQ(sosMIDIStartSong(song), 0);
    EXPECT_EQ(sosMIDISongDone(song), 0);
    runTo(3.0);
    EXPECT_EQ(sosMIDISongDone(song), 1);
    expectOnsets(300);
    EXPECT_GT(midi_test::peak(capture.samples, 0.5, 0.6), 1000);
    EXPECT_GT(midi_test::peak(capture.samples, 2.0, 2.1), 300);  // the drum through the drum bank
    EXPECT_EQ(sosMIDIUnInitSong(song), 0);
    EXPECT_EQ(sosMIDIUnInitDriver(h, 1), 0);
    EXPECT_EQ(sosMIDIUnInitSystem(), 0);
}

TEST_F(Kit, GeneralMidiSongPlaysItsNotesOnTime) {
    if (!std::filesystem::exists(vpc::systemSoundFont())) GTEST_SKIP() << "no SoundFont installed";
    for (WORD device : {_MIDI_MPU_401, _MIDI_MT_32, _MIDI_SOUND_MASTER_II, _MIDI_GUS}) {
        capture.samples.clear();
        WORD h = openDriver(device, {}, {});
        WORD song = prepare(midi_test::song(kTune));
        double start = static_cast<double>(m.now()) / vpc::kNanosPerSecond;
        // Skip what came before this device, so the capture starts with the song.
        capture.samples.clear();
        capture.catchUp();
        ASSERT_EQ(sosMIDIStartSong(song), 0);
        runTo(start + 3.0);
        auto found = midi_test::onsets(capture.samples, 100);
        ASSERT_GE(found.size(), 3u) << std::hex << device;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(found[i], kOnsets[i], kTick) << i;
        EXPECT_GT(midi_test::peak(capture.samples, 0.5, 0.7), 500);
        sosMIDIUnInitSong(song);
        sosMIDIUnInitDriver(h, 1);
        sosMIDIUnInitSystem();
    }
}

TEST_F(Kit, StoppingASongSilencesItWithinOneTick) {
    if (!std::filesystem::exists(vpc::systemSoundFont())) GTEST_SKIP() << "no SoundFont installed";
    const char *held = "division 96\nprogram 0 0 48\nnote 0 0 60 120 960\nnote 0 0 67 120 960\n";
    for (WORD device : {_MIDI_FM, _MIDI_MPU_401}) {
        capture.samples.clear();
        double start = static_cast<double>(m.now()) / vpc::kNanosPerSecond;
        capture.samples.clear();
        WORD h =
            openDriver(device, midi_test::defaultBank("melodic"), midi_test::defaultBank("drum"));
        WORD song = prepare(midi_test::song(held));
        sosMIDIStartSong(song);
        runTo(start + 1.0);
        ASSERT_GT(midi_test::peak(capture.samples, 0.5, 1.0), 500) << std::hex << device;
        sosMIDIStopSong(song);
        runTo(start + 2.0);
        EXPECT_LT(midi_test::peak(capture.samples, 1.0 + kTick, 2.0), 8) << std::hex << device;
        EXPECT_EQ(sosMIDISongDone(song), 0);  // stopped, not finished
        sosMIDIUnInitDriver(h, 1);
        sosMIDIUnInitSystem();
    }
}

TEST_F(Kit, TheSameSongRendersTheSameOnTheFmDevice) {
    auto render = [&](vpc::Machine &machine, midi_test::CaptureOutput &out) {
        vpc::setCurrentMachine(&machine);
        machine.device<vpc::MidiKit>().setOutput(&out);
        sosMIDIInitSystem(nullptr, 0);
        _SOS_MIDI_HARDWARE hw{};
        _SOS_MIDI_INIT_DRIVER init{};
        WORD h = 0;
        sosMIDIInitDriver(_MIDI_FM, &hw, &init, &h);
        auto mel = midi_test::defaultBank("melodic"), dr = midi_test::defaultBank("drum");
        sosMIDISetInsData(h, reinterpret_cast<LPSTR>(midi_test::inMachine(machine, mel)),
                          static_cast<WORD>(mel.size()));
        sosMIDISetInsData(h, reinterpret_cast<LPSTR>(midi_test::inMachine(machine, dr)),
                          static_cast<WORD>(dr.size()));
        auto smf = midi_test::song(kTune);
        _SOS_MIDI_INIT_SONG s{midi_test::inMachine(machine, smf), nullptr,
                              static_cast<DWORD>(smf.size())};
        _SOS_MIDI_TRACK_DEVICE map{};
        map.wTrackDevice[0] = _MIDI_MAP_TRACK;
        WORD song = 0;
        EXPECT_EQ(sosMIDIInitSong(&s, &map, &song), 0);
        sosMIDIStartSong(song);
        machine.advance(3 * vpc::kNanosPerSecond);
        out.catchUp();
        return midi_test::hashSamples(out.samples);
    };
    std::uint64_t first = render(m, capture);
    vpc::HeadlessHost host2;
    vpc::Machine m2(host2);
    m2.advance(vpc::kNanosPerSecond);  // a later start changes nothing
    midi_test::CaptureOutput capture2(m2);
    capture2.catchUp();
    capture2.samples.clear();
    std::uint64_t second = render(m2, capture2);
    vpc::setCurrentMachine(&m);
    EXPECT_EQ(first, second);

    EXPECT_GT(midi_test::peak(capture.samples, 0.5, 1.0), 500);
}

TEST_F(Kit, SongsLoopTheirPassesAndCallBackAtTheEnd) {
    WORD h = openDriver(_MIDI_FM, midi_test::bankFromText(kTestBank),
                        midi_test::bankFromText(kTestDrums));
    (void)h;
    static int ended = -1;
    auto smf = midi_test::song("division 96\nnote 0 0 60 110 19\nend 96\n");  // 0.5 s a pass
    _SOS_MIDI_INIT_SONG init{midi_test::inMachine(m, smf), [](WORD s) { ended = s; }, 0};
    _SOS_MIDI_TRACK_DEVICE map{};
    map.wTrackDevice[0] = _MIDI_MAP_TRACK;
    WORD song = 0;
    ASSERT_EQ(sosMIDIInitSong(&init, &map, &song), 0);
    ASSERT_EQ(sosMIDISetSongLoops(song, 3), 0);
    sosMIDIStartSong(song);
    runTo(1.4);
    EXPECT_EQ(ended, -1);
    runTo(2.5);
    EXPECT_EQ(ended, song);
    auto found = midi_test::onsets(capture.samples, 300);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NEAR(found[2], 1.0, kTick);
}

TEST_F(Kit, BadSongsBanksAndHandlesAreRefused) {
    WORD h = openDriver(_MIDI_FM, midi_test::bankFromText(kTestBank),
                        midi_test::bankFromText(kTestDrums));
    auto notBank = midi_test::song(kTune);
    EXPECT_EQ(sosMIDISetInsData(h, reinterpret_cast<LPSTR>(midi_test::inMachine(m, notBank)),
                                static_cast<WORD>(notBank.size())),
              _ERR_MIDI_BAD_BANK);
    EXPECT_STREQ(sosGetErrorString(_ERR_MIDI_BAD_BANK),
                 "The instrument bank is not a valid AdLib BNK bank.");

    auto smf = midi_test::song(kTune);
    smf.resize(smf.size() - 6);  // the track is cut short
    _SOS_MIDI_INIT_SONG init{midi_test::inMachine(m, smf), nullptr, static_cast<DWORD>(smf.size())};
    _SOS_MIDI_TRACK_DEVICE map{};
    WORD song = 0;
    WORD err = sosMIDIInitSong(&init, &map, &song);
    EXPECT_EQ(err, _ERR_MIDI_TRUNCATED_TRACK);
    EXPECT_STREQ(sosGetErrorString(err), "A MIDI track runs past the end of the song.");
    EXPECT_EQ(song, 0xFFFF);

    WORD other = 0;
    _SOS_MIDI_HARDWARE hw{};
    _SOS_MIDI_INIT_DRIVER id{};
    EXPECT_EQ(sosMIDIInitDriver(0xA003, &hw, &id, &other), _ERR_INVALID_DRIVER_ID);
    EXPECT_EQ(sosMIDIStartSong(7), _ERR_INVALID_HANDLE);
    EXPECT_EQ(sosMIDIResetDriver(3), _ERR_INVALID_HANDLE);
    sosMIDIUnInitSystem();
    EXPECT_EQ(sosMIDIInitDriver(_MIDI_FM, &hw, &id, &other), _ERR_DRIVER_NOT_LOADED);
}

TEST(FmSynthVoices, EighteenVoicesThenTheOldestGivesWay) {
    vpc::FmSynth fm;
    vpc::BnkBank bank;
    std::string err;
    ASSERT_TRUE(qvxtool::parseBnkText(kTestBank, bank, err));
    fm.setMelodicBank(bank);
    for (int n = 0; n < 20; ++n) fm.message(0x90, static_cast<std::uint8_t>(40 + n), 100);
    EXPECT_EQ(fm.activeVoices(), vpc::FmSynth::kVoices);
    fm.message(0xB0, 64, 127);  // sustain holds what is released
    fm.message(0x80, 59, 0);
    EXPECT_EQ(fm.activeVoices(), vpc::FmSynth::kVoices);
    fm.message(0xB0, 64, 0);
    EXPECT_EQ(fm.activeVoices(), vpc::FmSynth::kVoices - 1);
    fm.message(0x99, 38, 100);  // no drum bank: nothing sounds
    EXPECT_EQ(fm.activeVoices(), vpc::FmSynth::kVoices - 1);
    fm.allNotesOff();
    EXPECT_EQ(fm.activeVoices(), 0);
    fm.message(0xB1, 64, 127);  // a note struck again under the pedal restarts, not doubles
    for (int i = 0; i < 3; ++i) {
        fm.message(0x91, 60, 100);
        fm.message(0x81, 60, 0);
    }
    EXPECT_EQ(fm.activeVoices(), 1);
}

}  // namespace

namespace {

TEST(KitThroughMixer, FmSongIsHeardOnTheHostAtItsTimes) {
    kittest::KitMachine k;
    ASSERT_EQ(sosMIDIInitSystem(nullptr, 0), 0);
    _SOS_MIDI_HARDWARE hw{0x388, 0, 0};
    _SOS_MIDI_INIT_DRIVER init{};
    WORD h = 0;
    ASSERT_EQ(sosMIDIInitDriver(_MIDI_FM, &hw, &init, &h), 0);
    auto mel = midi_test::bankFromText(kTestBank);
    auto dr = midi_test::bankFromText(kTestDrums);
    sosMIDISetInsData(h, reinterpret_cast<LPSTR>(midi_test::inMachine(k.machine, mel)),
                      static_cast<WORD>(mel.size()));
    sosMIDISetInsData(h, reinterpret_cast<LPSTR>(midi_test::inMachine(k.machine, dr)),
                      static_cast<WORD>(dr.size()));
    auto smf = midi_test::song(kTune);
    _SOS_MIDI_INIT_SONG s{midi_test::inMachine(k.machine, smf), nullptr, 0};
    _SOS_MIDI_TRACK_DEVICE map{};
    WORD song = 0;
    ASSERT_EQ(sosMIDIInitSong(&s, &map, &song), 0);
    ASSERT_EQ(sosMIDIStartSong(song), 0);
    k.runTo(3 * vpc::kNanosPerSecond);
    auto found = midi_test::onsets(k.host.frames, 300);
    ASSERT_EQ(found.size(), std::size(kOnsets));
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], kOnsets[i], kTick) << i;
    sosMIDIUnInitSystem();  // the synth leaves the mixer before it goes
}

}  // namespace

namespace {

TEST_F(Kit, DataOutsideTheMachinesMemoryNeedsItsSize) {
    WORD h = openDriver(_MIDI_FM, midi_test::bankFromText(kTestBank),
                        midi_test::bankFromText(kTestDrums));
    auto bank = midi_test::bankFromText(kTestBank);
    EXPECT_EQ(sosMIDISetInsData(h, reinterpret_cast<LPSTR>(bank.data()), 1), _ERR_INVALID_DATA);
    EXPECT_EQ(
        sosMIDISetInsData(h, reinterpret_cast<LPSTR>(bank.data()), static_cast<WORD>(bank.size())),
        0);
    auto smf = midi_test::song(kTune);
    _SOS_MIDI_TRACK_DEVICE map{};
    WORD song = 0;
    _SOS_MIDI_INIT_SONG unsized{smf.data(), nullptr, 0};
    EXPECT_EQ(sosMIDIInitSong(&unsized, &map, &song), _ERR_INVALID_DATA);
    _SOS_MIDI_INIT_SONG sized{smf.data(), nullptr, static_cast<DWORD>(smf.size())};
    EXPECT_EQ(sosMIDIInitSong(&sized, &map, &song), 0);
    sosMIDIUnInitSystem();
}

}  // namespace

namespace {

TEST(KitThroughMixer, TheMachineMayGoDownWhileASongPlays) {
    for (WORD device : {_MIDI_FM, _MIDI_MPU_401}) {
        kittest::KitMachine k;
        ASSERT_EQ(sosMIDIInitSystem(nullptr, 0), 0);
        _SOS_MIDI_HARDWARE hw{};
        _SOS_MIDI_INIT_DRIVER init{};
        WORD h = 0;
        if (sosMIDIInitDriver(device, &hw, &init, &h)) continue;  // no SoundFont here
        auto smf = midi_test::song(kTune);
        _SOS_MIDI_INIT_SONG s{midi_test::inMachine(k.machine, smf), nullptr, 0};
        _SOS_MIDI_TRACK_DEVICE map{};
        WORD song = 0;
        ASSERT_EQ(sosMIDIInitSong(&s, &map, &song), 0);
        sosMIDIStartSong(song);
        k.runTo(vpc::kNanosPerSecond);
    }  // no shut-down calls: the kit and its synths go with the machine
}

}  // namespace

namespace {

// The installer's way with the kit: banks passed with 363 and 1, every track
// mapped, then idle until the kit says the tune has finished.
TEST_F(Kit, TheInstallersTestTunePlaysToItsEnd) {
    auto tune =
        midi_test::song(midi_test::readText(std::string(QVX_SOURCE_DIR) + "/data/songs/twang.txt"));
    sosTIMERInitSystem(0xFF00, 0);
    ASSERT_EQ(sosMIDIInitSystem(nullptr, 0), 0);
    _SOS_MIDI_HARDWARE hw{0x388, 5, 0};
    _SOS_MIDI_INIT_DRIVER init{};
    WORD h = 0;
    ASSERT_EQ(sosMIDIInitDriver(_MIDI_FM, &hw, &init, &h), 0);
    ASSERT_EQ(
        sosMIDISetInsData(
            h, reinterpret_cast<LPSTR>(midi_test::inMachine(m, midi_test::defaultBank("melodic"))),
            363),
        0);
    ASSERT_EQ(
        sosMIDISetInsData(
            h, reinterpret_cast<LPSTR>(midi_test::inMachine(m, midi_test::defaultBank("drum"))), 1),
        0);
    _SOS_MIDI_INIT_SONG song{midi_test::inMachine(m, tune), nullptr, 0};
    _SOS_MIDI_TRACK_DEVICE map;
    for (auto &e : map.wTrackDevice) e = 0x00FF;
    WORD sh = 0;
    ASSERT_EQ(sosMIDIInitSong(&song, &map, &sh), 0);
    ASSERT_EQ(sosMIDIStartSong(sh), 0);
    while (!sosMIDISongDone(sh)) m.idle();
    capture.catchUp();
    EXPECT_NEAR(static_cast<double>(m.now()) / vpc::kNanosPerSecond, 2.0, 0.01);
    EXPECT_GT(midi_test::peak(capture.samples, 0.0, 0.5), 1000);
    EXPECT_EQ(sosMIDIStopSong(sh), 0);
    EXPECT_EQ(sosMIDIUnInitSong(sh), 0);
    EXPECT_EQ(sosMIDIResetDriver(h), 0);
    EXPECT_EQ(sosMIDIUnInitDriver(h, 1), 0);
    sosTIMERUnInitSystem(0);
    EXPECT_EQ(sosMIDIUnInitSystem(), 0);
}

}  // namespace
