// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include "midi_fixture.h"
#include "platform/dos/dos.h"
#include "platform/host/options.h"
#include "platform/soundkit/midi/gm_synth.h"
#include "player/sound/midi.h"

namespace {

namespace fs = std::filesystem;

// The player in a folder of its own, build 4.31 so the debug log is written.
class PlayerMidi : public midi_test::MachineTest {
  protected:
    PlayerMidi() {
        dir = fs::temp_directory_path() /
              ("qvx-midi-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        old = fs::current_path();
        fs::current_path(dir);
        vpc::dos().mount('C', {dir}, "HARDDISK");
        vpc::dos().setCurrentDrive('C');
        vpc::HostOptions o;
        o.build = 431;
        vpc::setHostOptions(o);
        baseline = m.memory().blocksInUse();
    }
    ~PlayerMidi() override {
        MIDI_UnInit();
        vpc::setHostOptions({});
        fs::current_path(old);
        fs::remove_all(dir);
    }
    void write(const char *name, const std::vector<std::uint8_t> &bytes) {
        std::ofstream f(dir / name, std::ios::binary);
        f.write(reinterpret_cast<const char *>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    void writeBanks() {
        write("melodic.bnk", midi_test::defaultBank("melodic"));
        write("drum.bnk", midi_test::defaultBank("drum"));
    }
    std::string log() { return midi_test::readText((dir / "QVXEXEC.LOG").string()); }
    std::string console() { return m.console().output(); }
    int songsPrepared() {
        int n = 0;
        for (auto &s : m.device<vpc::MidiKit>().songs) n += s.used;
        return n;
    }

    fs::path dir, old;
    std::size_t baseline = 0;
};

constexpr const char *kLong = "division 96\nprogram 0 0 19\nnote 0 0 60 110 1900\nend 1920\n";

TEST_F(PlayerMidi, DisabledPrintsSoAndEveryOperationDoesNothing) {
    EXPECT_EQ(MIDI_Init(0, "FM", static_cast<std::int16_t>(0xA002), 0x388, 0), 1);
    EXPECT_EQ(console(), "\x10 Midi Disabled.\n");
    write("song.mid", midi_test::song(kLong));
    MIDI_LoadSong("song.mid", 0);
    MIDI_StartSong();
    runTo(1.0);
    MIDI_StopSong();
    MIDI_UnLoadSong();
    EXPECT_EQ(MIDI_UnInit(), 0);
    EXPECT_FALSE(m.device<vpc::MidiKit>().on);
    EXPECT_EQ(songsPrepared(), 0);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(m.memory().blocksInUse(), baseline);
}

TEST_F(PlayerMidi, FmDeviceInstallsBothBanksAndReportsItsConfiguration) {
    writeBanks();
    ASSERT_EQ(MIDI_Init(1, "FM", static_cast<std::int16_t>(0xA002), 0x388, 0), 1);
    EXPECT_EQ(console(), "\x10 Midi Configuration:    FM\n           Port Address: 388\n");
    EXPECT_EQ(m.device<vpc::MidiKit>().banksInstalled, 2);
    write("song.mid", midi_test::song(kLong));
    MIDI_LoadSong("song.mid", 0);
    MIDI_StartSong();
    runTo(1.0);
    EXPECT_GT(midi_test::peak(capture.samples, 0.1, 1.0), 500);
    MIDI_StopSong();
    runTo(1.5);
    EXPECT_LT(midi_test::peak(capture.samples, 1.0 + 1.0 / 60, 1.5), 8);
    MIDI_StartSong();  // a stopped song stays prepared and starts again
    runTo(2.0);
    EXPECT_GT(midi_test::peak(capture.samples, 1.6, 2.0), 500);
    MIDI_UnInit();
    EXPECT_EQ(log(),
              "midiinitsong succeeded\n\rmidi Start song!\n\rStop song!\n\rmidi Start song!\n\r"
              "Stop song!\n\rreset midi driver\n\rfreeing malloced bytes\n\r");
    EXPECT_EQ(m.memory().blocksInUse(), baseline);
    EXPECT_EQ(MIDI_UnInit(), 0);  // safe a second time
}

TEST_F(PlayerMidi, MissingDrumBankFailsAfterTheMelodicBankWasInstalled) {
    write("melodic.bnk", midi_test::defaultBank("melodic"));
    EXPECT_EQ(MIDI_Init(1, "FM", static_cast<std::int16_t>(0xA002), 0x388, 0), 0);
    EXPECT_EQ(console(), "\x10 MIDI Error: Could not load instruments.\n");
    EXPECT_EQ(m.device<vpc::MidiKit>().banksInstalled, 1);
    EXPECT_FALSE(m.device<vpc::MidiKit>().on);
    EXPECT_EQ(m.memory().blocksInUse(), baseline);
}

TEST_F(PlayerMidi, InvalidBankIsRefusedWithTheKitsMessage) {
    write("melodic.bnk", midi_test::song(kLong));
    write("drum.bnk", midi_test::defaultBank("drum"));
    EXPECT_EQ(MIDI_Init(1, "FM", static_cast<std::int16_t>(0xA002), 0x388, 0), 0);
    EXPECT_EQ(console(),
              "\x10 MIDI Error: 76 The instrument bank is not a valid AdLib BNK bank.\n");
    EXPECT_EQ(m.memory().blocksInUse(), baseline);
}

TEST_F(PlayerMidi, OtherDevicesReadNoBankFiles) {
    if (!fs::exists(vpc::systemSoundFont())) GTEST_SKIP() << "no SoundFont installed";
    // No bank files at all: the General-MIDI devices start anyway.
    for (int id : {0xA001, 0xA004, 0xA000, 0xA00A}) {
        m.console().clearOutput();
        ASSERT_EQ(MIDI_Init(1, "MPU401", static_cast<std::int16_t>(id), 0x330, 0), 1)
            << std::hex << id;
        EXPECT_EQ(console(), "\x10 Midi Configuration:    MPU401\n           Port Address: 330\n");
        EXPECT_EQ(m.device<vpc::MidiKit>().banksInstalled, 0);
        MIDI_UnInit();
    }
    m.console().clearOutput();
    EXPECT_EQ(MIDI_Init(1, "X", 0x1234, 0x330, 0), 0);
    EXPECT_EQ(console(), "\x10 MIDI Error: 8 Unknown device ID.\n");
}

TEST_F(PlayerMidi, LoadingASongStopsAndReleasesThePlayingOne) {
    writeBanks();
    ASSERT_EQ(MIDI_Init(1, "FM", static_cast<std::int16_t>(0xA002), 0x388, 0), 1);
    write("one.mid", midi_test::song(kLong));
    write("two.mid", midi_test::song("division 96\nnote 96 0 72 110 20\nend 192\n"));
    MIDI_LoadSong("one.mid", 0);
    MIDI_StartSong();
    std::size_t withOne = m.memory().blocksInUse();
    runTo(0.4);
    MIDI_LoadSong("two.mid", 1);
    EXPECT_EQ(songsPrepared(), 1);
    EXPECT_EQ(m.memory().blocksInUse(), withOne);
    runTo(0.45);
    EXPECT_LT(midi_test::peak(capture.samples, 0.4 + 1.0 / 60, 0.45), 8);  // the first is cut
    MIDI_StartSong();
    runTo(1.5);
    EXPECT_GT(midi_test::peak(capture.samples, 0.95, 1.05), 500);  // the second plays once
    EXPECT_LT(midi_test::peak(capture.samples, 1.3, 1.5), 8);
}

TEST_F(PlayerMidi, MissingOrMalformedSongLeavesTheShotSilent) {
    writeBanks();
    ASSERT_EQ(MIDI_Init(1, "FM", static_cast<std::int16_t>(0xA002), 0x388, 0), 1);
    MIDI_LoadSong("nothere.mid", 0);
    MIDI_StartSong();
    EXPECT_EQ(songsPrepared(), 0);
    write("bad.mid", {'M', 'T', 'h', 'd', 0,   0,   0, 6, 0, 0, 0, 1,
                      0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0x90});
    MIDI_LoadSong("bad.mid", 0);
    MIDI_StartSong();
    runTo(1.0);
    EXPECT_EQ(songsPrepared(), 0);
    EXPECT_EQ(midi_test::peak(capture.samples, 0, 1.0), 0);
    EXPECT_EQ(
        log(),
        "Failed to load song\n\x10 MIDI Error: 71 A MIDI track runs past the end of the song.\n");
    MIDI_UnInit();
    EXPECT_EQ(m.memory().blocksInUse(), baseline);
}

TEST_F(PlayerMidi, ALoopCountOfZeroRepeatsTheSongUntilStopped) {
    writeBanks();
    ASSERT_EQ(MIDI_Init(1, "FM", static_cast<std::int16_t>(0xA002), 0x388, 0), 1);
    write("loop.mid", midi_test::song("division 96\nnote 0 0 72 110 20\nend 96\n"));
    MIDI_LoadSong("loop.mid", 0);
    MIDI_StartSong();
    runTo(10.2);
    EXPECT_GT(midi_test::peak(capture.samples, 10.0, 10.1), 500);
}

}  // namespace
