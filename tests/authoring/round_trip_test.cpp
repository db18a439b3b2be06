// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding a file and encoding what the decoder wrote, with the command it
// prints, gives the same bytes: pictures, animations, samples and songs.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/soundkit/midi/smf.h"
#include "tests/authoring/tool_run.h"
#include "tools/iff/png_read.h"
#include "tools/midi/smf_text.h"

namespace fs = std::filesystem;

namespace {

const std::string kTool = authoring::Bin("qvxtool").string();

std::vector<std::uint8_t> Bytes(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class RoundTrip : public authoring::ScratchTest {
  protected:
    std::string Run(const std::string &args) {
        authoring::Ran r = authoring::Shell("cd '" + dir.string() + "' && '" + kTool + "' " + args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.output;
        return r.output;
    }
    // Runs the decoder, then the encode command it printed with the output
    // renamed to AGAIN; the two files must be the same.
    void Expect(const std::string &decode, const std::string &original) {
        std::string cmd = Run(decode);
        ASSERT_EQ(cmd.rfind("qvxtool ", 0), 0u) << cmd;
        cmd = cmd.substr(8, cmd.find('\n') - 8);
        std::size_t at = cmd.find(" " + original);
        ASSERT_NE(at, std::string::npos) << cmd;
        cmd.replace(at + 1, original.size(), "AGAIN");
        Run(cmd);
        EXPECT_EQ(Bytes(dir / "AGAIN"), Bytes(dir / original)) << cmd;
    }
    void Png(const std::string &name, int w, int h, int colours, int shift = 0) {
        tools::RgbImage img = tools::MakeRgbImage(w, h, [&](int x, int y) {
            return static_cast<std::uint32_t>((((x + shift) / 8 + y / 5) % colours) * 0x0A1F33);
        });
        std::string err;
        ASSERT_TRUE(tools::WritePngRgb((dir / name).string(), img, err)) << err;
    }
};

TEST_F(RoundTrip, PicturesEncodeToTheSameBytes) {
    Png("a.png", 320, 200, 13);
    Png("b.png", 640, 200, 5);
    const char *cases[][2] = {
        {"a.png", ""},
        {"a.png", "--planes 8 --compress none --mask --no-camg"},
        {"a.png", "--page 320x400"},
        {"b.png", "--planes 4"},
    };
    for (const auto &c : cases) {
        Run(std::string("ilbm encode ") + c[0] + " PIC.LBM " + c[1]);
        Expect("ilbm decode PIC.LBM pic.png", "PIC.LBM");
    }
    // A palette PNG keeps its palette and indices in the file.
    std::string dump = authoring::Tool("iff dump '" + (dir / "AGAIN").string() + "'").output;
    EXPECT_NE(dump.find("5 colours"), std::string::npos) << dump;
}

TEST_F(RoundTrip, AnimationsEncodeToTheSameBytes) {
    for (int f = 0; f < 4; ++f) Png("f" + std::to_string(f) + ".png", 320, 200, 9, f * 8);
    for (const char *options : {"--fps 4", "--fps 10 --compress none --planes 5"}) {
        Run(std::string("anim encode f0.png f1.png f2.png f3.png LOOP.ANM ") + options);
        Expect("anim decode LOOP.ANM frames", "LOOP.ANM");
        EXPECT_TRUE(fs::exists(dir / "frames/anim.txt"));
    }
}

TEST_F(RoundTrip, SamplesEncodeToTheSameBytes) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open((dir / "tone.wav").string().c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> pcm(4000);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<short>(20000 * std::sin(static_cast<double>(i) * 0.07));
    sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    for (const char *options :
         {"", "--rate=11025 --name=tone", "--loop=100:500 --volume=0.3 --name=loop"}) {
        Run(std::string("8svx encode tone.wav TONE.8SV ") + options);
        Expect("8svx decode TONE.8SV tone-out.wav", "TONE.8SV");
    }
}

// The note list that midi dump writes makes the same file, for songs that
// midi make wrote and for one written otherwise (no running status, note-ons
// of velocity 0 as note-offs, a text event and a system-exclusive message).
TEST(SongRoundTrip, NoteListsMakeTheSameBytes) {
    std::vector<std::uint8_t> made;
    std::string err;
    ASSERT_TRUE(
        qvxtool::makeSmf("format 1\ndivision 120\ntempo 0 400000\ntrack\n"
                         "program 0 1 19\nnote 0 1 60 90 60\nnote 30 1 64 80 90\n"
                         "cc 10 1 7 100\nbend 40 1 -300\nend 400\ntrack\n"
                         "note 0 9 36 127 10\n",
                         made, err))
        << err;
    const std::vector<std::uint8_t> track = {
        0x00, 0xFF, 0x01, 0x03, 'a',  'b',  'c',       // text
        0x00, 0x90, 60,   100,  0x00, 0x90, 64,  100,  // two note-ons
        0x30, 0x90, 60,   0,    0x00, 0x90, 64,  0,    // and their ends, as note-ons
        0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7,            // system exclusive
        0x10, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> other = {
        'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
        1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(track.size())};
    other.insert(other.end(), track.begin(), track.end());
    for (const auto &smf : {made, other}) {
        std::string text;
        ASSERT_TRUE(qvxtool::smfToText(smf, text, err)) << err;
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(qvxtool::makeSmf(text, again, err)) << err << "\n" << text;
        EXPECT_EQ(again, smf) << text;
    }
    std::string text;
    ASSERT_TRUE(qvxtool::smfToText(made, text, err));
    EXPECT_NE(text.find("note 30 1 64 80 90"), std::string::npos) << text;
    EXPECT_EQ(text.find("track-bytes"), std::string::npos) << text;
}

// A file with running status has no exact note list; --notes gives a
// readable one that plays the same messages and says what it left out.
TEST(SongRoundTrip, NotesOfAFileWithRunningStatus) {
    const std::vector<std::uint8_t> track = {
        0x00, 0xFF, 0x03, 0x02, 'P',  'n',               // track name
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // tempo
        0x00, 0xC0, 0x05,                                // program
        0x00, 0x90, 60,   100,  0x60, 60,   0,    0x00,  // running status
        62,   90,   0x60, 62,   0,    0x00, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> smf = {
        'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
        1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(track.size())};
    smf.insert(smf.end(), track.begin(), track.end());
    std::string exact, notes, err;
    ASSERT_TRUE(qvxtool::smfToText(smf, exact, err)) << err;
    EXPECT_NE(exact.find("track-bytes"), std::string::npos) << exact;
    ASSERT_TRUE(qvxtool::smfToText(smf, notes, err, true)) << err;
    for (const char *line : {"# left out: 1 track name\n", "tempo 0 500000\n", "program 0 0 5\n",
                             "note 0 0 60 100 96\n", "note 96 0 62 90 96\n"})
        EXPECT_NE(notes.find(line), std::string::npos) << line << "\n" << notes;
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(qvxtool::makeSmf(notes, again, err)) << err << "\n" << notes;
    vpc::MidiSong a, b;
    ASSERT_EQ(vpc::parseSmf(smf, a), vpc::SmfError::None);
    ASSERT_EQ(vpc::parseSmf(again, b), vpc::SmfError::None);
    ASSERT_EQ(a.messages.size(), b.messages.size());
    // A note-on of velocity 0 is a note-off.
    auto status = [](const auto &m) {
        return (m.status & 0xF0) == 0x90 && m.data2 == 0 ? 0x80 | (m.status & 0x0F) : m.status;
    };
    for (std::size_t i = 0; i < a.messages.size(); ++i) {
        EXPECT_EQ(a.messages[i].at, b.messages[i].at) << i;
        EXPECT_EQ(status(a.messages[i]), status(b.messages[i])) << i;
        EXPECT_EQ(a.messages[i].data1, b.messages[i].data1) << i;
    }
}

}  // namespace
