// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/midi/smf.h"

#include <gtest/gtest.h>

#include "midi_fixture.h"

namespace {

using vpc::MidiSong;
using vpc::parseSmf;
using vpc::SmfError;

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// Header for one track at 96 ticks a quarter, then a track chunk of the given body.
std::vector<std::uint8_t> oneTrack(std::vector<std::uint8_t> body, int format = 0) {
    auto v =
        bytes({'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, format, 0,
               1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0,      static_cast<int>(body.size())});
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

TEST(Smf, RunningStatusTempoChangesAndTracksGiveExactTimes) {
    // Two tracks: the first changes tempo at beat 2, the second plays with running status.
    auto smf = midi_test::song(
        "division 96\ntempo 0 500000\ntempo 192 250000\ntrack\ntrack\n"
        "note 0 0 60 100 96\nnote 96 0 62 100 96\nnote 192 0 64 100 96\nnote 288 0 65 100 96\n");
    MidiSong s;
    ASSERT_EQ(parseSmf(smf, s), SmfError::None);
    EXPECT_EQ(s.format, 1);
    EXPECT_EQ(s.tracks, 2);
    std::vector<std::pair<vpc::Nanos, int>> ons;
    for (const auto &m : s.messages)
        if ((m.status & 0xF0) == 0x90) ons.push_back({m.at, m.data1});
    using P = std::pair<vpc::Nanos, int>;
    EXPECT_EQ(ons, (std::vector<P>{
                       {0, 60}, {500'000'000, 62}, {1'000'000'000, 64}, {1'250'000'000, 65}}));
    EXPECT_EQ(s.length, 1'500'000'000);
    EXPECT_EQ(s.messages.front().track, 1);
}

TEST(Smf, SmpteDivisionCountsFramesNotBeats) {
    // 25 frames a second, 40 ticks a frame: 1000 ticks a second whatever the tempo.
    auto smf = bytes({'M',  'T',  'h',  'd',  0,    0,    0,    6,   0, 0,
                      0,    1,    0xE7, 40,   'M',  'T',  'r',  'k', 0, 0,
                      0,    16,   0x00, 0xFF, 0x51, 0x03, 0x01, 0,   0,  // a tempo, ignored
                      0x87, 0x68, 0x90, 60,   100,                       // 1000 ticks: note on
                      0x00, 0xFF, 0x2F, 0x00});
    MidiSong s;
    ASSERT_EQ(parseSmf(smf, s), SmfError::None);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].at, vpc::kNanosPerSecond);
}

TEST(Smf, MalformedFilesAreRefusedWithWhatIsWrong) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> data;
        SmfError error;
    };
    auto header = bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
    auto withTracks = [&](int format, int tracks, int divHi, int divLo) {
        return bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, format, 0, tracks, divHi, divLo});
    };
    std::vector<Case> cases = {
        {"empty", {}, SmfError::NoHeader},
        {"RIFF", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0}), SmfError::NoHeader},
        {"short header", bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}), SmfError::BadHeader},
        {"format 2", withTracks(2, 1, 0, 96), SmfError::BadFormat},
        {"no tracks promised", withTracks(1, 0, 0, 96), SmfError::NoTracks},
        {"zero division", withTracks(0, 1, 0, 0), SmfError::BadDivision},
        {"track chunk absent", header, SmfError::NoTracks},
        {"second track absent",
         [&] {
             auto v = oneTrack(bytes({0, 0xFF, 0x2F, 0}), 1);
             v[11] = 2;
             return v;
         }(),
         SmfError::MissingTrack},
        {"track longer than file",
         [&] {
             auto v = oneTrack(bytes({0, 0x90, 60, 100}));
             v[21] = 200;
             return v;
         }(),
         SmfError::TruncatedTrack},
        {"five-byte delta", oneTrack(bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})),
         SmfError::BadLength},
        {"delta cut short", oneTrack(bytes({0x81})), SmfError::BadLength},
        {"data before any status", oneTrack(bytes({0, 60, 100})), SmfError::NoRunningStatus},
        {"note on cut short", oneTrack(bytes({0, 0x90, 60})), SmfError::TruncatedEvent},
        {"meta longer than track", oneTrack(bytes({0, 0xFF, 0x01, 0x7F, 'a'})),
         SmfError::TruncatedEvent},
        {"sysex longer than track", oneTrack(bytes({0, 0xF0, 0x10, 1, 2})),
         SmfError::TruncatedEvent},
        {"status lost after sysex", oneTrack(bytes({0, 0x90, 60, 1, 0, 0xF0, 1, 0xF7, 0, 61, 1})),
         SmfError::NoRunningStatus},
    };
    for (const auto &c : cases) {
        MidiSong s;
        EXPECT_EQ(parseSmf(c.data, s), c.error) << c.what;
        EXPECT_TRUE(s.messages.empty()) << c.what;
        EXPECT_STRNE(vpc::smfErrorText(c.error), "") << c.what;
    }
}

TEST(Smf, UnknownChunksAreSkippedAndEndOfTrackEndsTheTrack) {
    auto v = bytes({'M', 'T', 'h', 'd',  0,  0,   0,  6,    0,    0,   0,   1,    0,   96, 'X',
                    'F', 'I', 'H', 0,    0,  0,   2,  9,    9,    'M', 'T', 'r',  'k', 0,  0,
                    0,   12,  0,   0x90, 60, 100, 96, 0xFF, 0x2F, 0,   0,   0x90, 61,  100});
    MidiSong s;
    ASSERT_EQ(parseSmf(v, s), SmfError::None);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.length, 500'000'000);
}

}  // namespace
