// SPDX-License-Identifier: GPL-3.0-or-later
// The encoders refuse what the player cannot use: each bad input gives exit
// status 1, a message naming the input file and the limit, and no output file.
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/authoring/tool_run.h"
#include "tools/common/indexed_png.h"
#include "tools/iff/iff_write.h"
#include "tools/iff/png_read.h"

namespace fs = std::filesystem;

namespace {

using authoring::Tool;
using ToolRun = authoring::Ran;

class EncoderLimits : public authoring::ScratchTest {
  protected:
    // A picture of `colours` colours (at most width of them across each row).
    std::string Png(const std::string &name, int w, int h, int colours) {
        tools::RgbImage img = tools::MakeRgbImage(w, h, [&](int x, int y) {
            int c = (x + y * w) % colours;
            return static_cast<std::uint32_t>((c * 7919) & 0xFFFFFF);
        });
        std::string err;
        EXPECT_TRUE(tools::WritePngRgb((dir / name).string(), img, err)) << err;
        return (dir / name).string();
    }
    // Noise of `colours` colours: no run for ByteRun1 to pack.
    std::string Noise(const std::string &name, int w, int h, int colours) {
        std::uint32_t seed = 12345;
        tools::RgbImage img = tools::MakeRgbImage(w, h, [&](int, int) {
            seed = seed * 1103515245 + 12345;
            return static_cast<std::uint32_t>(((seed >> 16) % colours) * 0x010305);
        });
        std::string err;
        EXPECT_TRUE(tools::WritePngRgb((dir / name).string(), img, err)) << err;
        return (dir / name).string();
    }
    // A palette PNG of `entries` entries (the first fully transparent when
    // asked) whose pixels use only the first `used`.
    std::string PalettePng(const std::string &name, int w, int h, int entries, int used,
                           int transparent = -1) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        img.width = static_cast<png_uint_32>(w);
        img.height = static_cast<png_uint_32>(h);
        img.format = PNG_FORMAT_RGBA_COLORMAP;
        img.colormap_entries = static_cast<png_uint_32>(entries);
        std::vector<std::uint8_t> cmap(4 * 256, 0xFF), pix(static_cast<std::size_t>(w) * h);
        for (int i = 0; i < entries; ++i) {
            cmap[4 * i] = static_cast<std::uint8_t>(i * 7);
            cmap[4 * i + 1] = static_cast<std::uint8_t>(255 - i * 5);
            cmap[4 * i + 3] = i == transparent ? 0 : 0xFF;
        }
        for (std::size_t i = 0; i < pix.size(); ++i)
            pix[i] = static_cast<std::uint8_t>(i / 7 % static_cast<std::size_t>(used));
        std::string path = (dir / name).string();
        EXPECT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, pix.data(), 0, cmap.data()))
            << img.message;
        return path;
    }
    std::string Wav(const std::string &name, double seconds, int rate = 16000) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        std::string path = (dir / name).string();
        SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        std::vector<short> pcm(static_cast<std::size_t>(seconds * rate));
        for (std::size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<short>(8000 * std::sin(static_cast<double>(i) * 0.05));
        sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
        sf_close(f);
        return path;
    }
    std::string Text(const std::string &name, const std::string &text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // A PNG whose header claims W x H true-colour pixels and whose picture
    // data is an empty deflate stream.
    std::string EmptyPng(const std::string &name, std::uint32_t w, std::uint32_t h) {
        std::string b = "\x89PNG\r\n\x1a\n";
        auto be32 = [](std::string &s, std::uint32_t v) {
            for (int k = 24; k >= 0; k -= 8) s.push_back(static_cast<char>(v >> k));
        };
        auto chunk = [&](const char *id, const std::string &data) {
            be32(b, static_cast<std::uint32_t>(data.size()));
            const std::string body = id + data;
            std::uint32_t crc = 0xFFFFFFFF;
            for (unsigned char c : body) {
                crc ^= c;
                for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
            }
            b += body;
            be32(b, ~crc);
        };
        std::string ihdr;
        be32(ihdr, w);
        be32(ihdr, h);
        ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, not interlaced
        chunk("IHDR", ihdr);
        chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
        chunk("IEND", "");
        std::ofstream(dir / name, std::ios::binary) << b;
        return (dir / name).string();
    }
};

TEST_F(EncoderLimits, EveryEncoderRefusesWhatThePlayerCannotUse) {
    const std::string a304 = Png("a304.png", 304, 200, 4),
                      a320x240 = Png("a320x240.png", 320, 240, 4),
                      a640x480 = Png("a640x480.png", 640, 480, 4),
                      wide32 = Png("wide32.png", 640, 200, 32),
                      many = Png("many.png", 320, 200, 1000), small = Png("small.png", 320, 200, 4),
                      other = Png("other.png", 320, 400, 4);
    Png("big.png", 640, 480, 4);
    const std::string tenSeconds = Wav("long.wav", 10), empty = Wav("empty.wav", 0),
                      tone = Wav("tone.wav", 1);
    const std::string bigPicture = Text("big.txt",
                                        "screen width 320 height 200 depth 8\n"
                                        "picture big.png at 0\nend\n"),
                      lowRate = Text("rate.txt",
                                     "screen width 320 height 200 depth 8 audio 8000\n"
                                     "sound tone.wav\npicture small.png at 0\nend\n"),
                      bigScreen = Text("screen.txt",
                                       "screen width 640 height 480 depth 8\n"
                                       "picture small.png at 0\nend\n"),
                      stretched = Text("stretch.txt",
                                       "screen width 320 height 200 depth 8\n"
                                       "picture small.png at 0 mode stretch\nend\n"),
                      doubled = Text("double.txt",
                                     "screen width 320 height 200 depth 8\n"
                                     "picture half.png at 0 pos 0 8 mode double\nend\n"),
                      placed = Text("placed.txt",
                                    "screen width 320 height 200 depth 8\n"
                                    "picture small.png at 0 pos 100 100\nend\n");
    Png("half.png", 320, 100, 4);
    const std::string tall = Noise("tall.png", 320, 400, 256),
                      wideNoise = Noise("wide.png", 800, 600, 256);
    std::string longSong = "division 96\n";
    for (int i = 0; i < 12000; ++i) longSong += "note " + std::to_string(i * 24) + " 0 60 100 12\n";
    const std::string song = Text("long.txt", longSong),
                      nul = Text("nul.txt", std::string("note 0 0 60\0 100 10\n", 20)),
                      shortNote = Text("short.txt", "note 0 0 60 100\n"),
                      notMidi = Text("bad.mid", std::string("MThd\0\0\0\6\0\2\0\1\0\x60", 14));
    struct Case {
        std::string args, input, limit;
    } cases[] = {
        {"ilbm encode " + a304, a304,
         "no screen size of the player (320x200, 320x400, 640x200, "
         "640x400); scale to 320x200"},
        {"ilbm encode " + a320x240, a320x240, "scale to 320x200"},
        {"ilbm encode " + a640x480, a640x480, "scale to 640x400"},
        {"ilbm encode " + wide32, wide32,
         "640x200 shows at most 16 colours (4 planes), the picture needs 32 colours (5 planes); "
         "reduce to 16 colours with --colours 16"},
        {"ilbm encode " + many, many,
         "1000 colours, at most 256 (reduce to 256 colours with "
         "--colours 256)"},
        {"ilbm encode " + wide32 + " --ham", wide32,
         "640x200 has no HAM screen mode (HAM shows at 320x200 or 320x400)"},
        {"anim encode " + a640x480 + " " + a640x480, a640x480, "scale to 640x400"},
        {"anim encode " + small + " " + other, other, "frame 2 is 320x400, frame 1"},
        {"anim encode " + many + " " + small, many, "at most 256"},
        {"8svx encode " + tenSeconds + " --for=shot", tenSeconds,
         "160000 bytes of sound (10.00 s at 16000 Hz); a shot sample holds at most 64000 bytes"},
        {"8svx encode " + empty, empty, "no sound in the file (0 samples)"},
        {"8svx encode " + tone + " --loop=999999", tone,
         "--loop=999999 starts after the last sample (the sound has"},
        {"anim encode " + small, small, "an animation needs at least two frames"},
        {"nxl encode " + bigPicture, bigPicture,
         ":2: big.png: 640x480 at 0,0 does not fit the stream's 320x200 screen"},
        {"nxl encode " + lowRate, lowRate,
         ":1: audio 8000: the player plays stream sound only at 16000 Hz"},
        {"nxl encode " + bigScreen, bigScreen, ":1: screen 640x480: streams play on the 320x200"},
        {"nxl encode " + stretched, stretched,
         ":2: small.png: 320x200 (shown as 640x200) at 0,0 does not fit the stream's 320x200 "
         "screen; scale to 160x200"},
        {"nxl encode " + doubled, doubled,
         ":2: half.png: 320x100 (shown as 320x200) at 0,8 does not fit the stream's 320x200 "
         "screen; scale to 320x96 to place it at 0,8"},
        {"nxl encode " + placed, placed,
         "at 100,100 does not fit the stream's 320x200 screen; "
         "scale to 220x100 to place it at 100,100"},
        {"ilbm encode " + tall + " --colours 256", tall,
         "unpacked), over the player's limit of 65536 bytes; reduce to 16 colours with "
         "--colours 16 (which always fits) or use a smaller picture"},
        {"ilbm encode " + wideNoise + " --fit=640x400 --colours 16", wideNoise,
         "over the player's limit of 65536 bytes; reduce to 4 colours with --colours 4"},
        {"anim encode " + tall + " " + tall + " --colours 256", tall, "frame 1: its BODY would be"},
        {"midi make " + song, song, "a song of 96"},  // 96,000-odd bytes
        {"midi make " + nul, nul, ":1: cannot read 'note 0 0 60\\x00 100 10'"},
        {"midi make " + shortNote, shortNote,
         ":1: a note is 'note TICK CHANNEL KEY VELOCITY LENGTH' (4 numbers given)"},
        {"midi make " + notMidi, notMidi, ": MIDI file format other than 0 or 1"},
    };
    for (const Case &c : cases) {
        // The command's own arguments put the output after the inputs.
        std::string args = c.args, out = (dir / "OUT").string();
        std::size_t firstOption = args.find(" --");
        args.insert(firstOption == std::string::npos ? args.size() : firstOption, " " + out);
        ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 1) << args << "\n" << r.output;
        std::string sub = c.args.substr(0, c.args.find(' '));
        EXPECT_EQ(r.output.rfind("qvxtool " + sub + ": " + c.input, 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.limit), std::string::npos) << args << "\n" << r.output;
        EXPECT_FALSE(fs::exists(out)) << args;
        EXPECT_FALSE(fs::exists(out + ".tmp")) << args;
    }
}

// Inputs as other programs write them are read: a noisy picture is stored
// unpacked where that fits, a transparent palette entry is a colour (colour
// 0 under a mask), unused palette entries are no colours, and a Standard MIDI
// File is shipped as it is. A picture over the limit is named as such.
TEST_F(EncoderLimits, InputsAsOtherProgramsWriteThem) {
    const fs::path out = dir / "OUT.LBM";
    struct Case {
        std::string args, dump;
    } cases[] = {
        {"ilbm encode " + Noise("noise.png", 320, 200, 256), "8 planes, masking 0, compression 0"},
        {"ilbm encode " + PalettePng("t.png", 320, 200, 16, 16, 5), "4 planes"},
        {"ilbm encode " + PalettePng("unused.png", 640, 200, 32, 16), "4 planes"},
        {"ilbm encode " + PalettePng("m.png", 320, 200, 16, 16, 5) + " --mask", "masking 1"},
    };
    for (const Case &c : cases) {
        fs::remove(out);
        std::string args = c.args;
        std::size_t option = args.find(" --");
        args.insert(option == std::string::npos ? args.size() : option, " " + out.string());
        ToolRun r = Tool(args);
        ASSERT_EQ(r.status, 0) << args << "\n" << r.output;
        EXPECT_NE(Tool("iff dump " + out.string()).output.find(c.dump), std::string::npos) << args;
        ToolRun shown = Tool("render " + out.string() + " " + (dir / "shown.png").string());
        EXPECT_EQ(shown.status, 0) << args << "\n" << shown.output;
    }
    // Under the mask, the transparent entry became colour 0.
    ASSERT_EQ(Tool("ilbm decode " + out.string() + " " + (dir / "back.png").string()).status, 0);
    tools::IndexedImage back;
    ASSERT_EQ(tools::readIndexedPng((dir / "back.png").string(), back), "");
    EXPECT_EQ(back.palette[0][0], 5 * 7);
    EXPECT_EQ(back.palette[5][0], 0);

    const std::string mid = (dir / "SONG.MID").string(), copy = (dir / "COPY.MID").string();
    ASSERT_EQ(Tool("midi make " + Text("song.txt", "note 0 0 60 100 96\n") + " " + mid).status, 0);
    ToolRun shipped = Tool("midi make " + mid + " " + copy);
    ASSERT_EQ(shipped.status, 0) << shipped.output;
    auto bytes = [](const std::string &p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    EXPECT_EQ(bytes(mid), bytes(copy));

    // A file written past the encoder: render names the limit.
    tools::Indexed big;
    big.width = 320;
    big.height = 400;
    big.planes = 8;
    big.pix.assign(320 * 400, 1);
    big.palette.assign(256, 0x808080);
    tools::IlbmOptions none;
    none.compress = false;
    std::ofstream(dir / "BIG.LBM", std::ios::binary) << [&] {
        tools::Bytes b = tools::EncodeIlbm(big, none);
        return std::string(b.begin(), b.end());
    }();
    ToolRun refused = Tool("render " + (dir / "BIG.LBM").string() + " " + (dir / "b.png").string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("its BODY is 128000 bytes, over the player's limit of 65536"),
              std::string::npos)
        << refused.output;
}

// What the messages advise works, and a long sound is only a warning
// unless it is meant for a shot.
TEST_F(EncoderLimits, TheAdviceMakesAPictureThePlayerShows) {
    const std::string many = Png("many.png", 320, 200, 1000),
                      wide32 = Png("wide32.png", 640, 200, 32),
                      a640x480 = Png("a640x480.png", 640, 480, 1000);
    const fs::path out = dir / "OUT.LBM";
    for (const std::string &args :
         {"ilbm encode " + many + " " + out.string() + " --colours 256",
          "ilbm encode " + wide32 + " " + out.string() + " --colours=16",
          "ilbm encode " + a640x480 + " " + out.string() + " --fit",
          "ilbm encode " + a640x480 + " " + out.string() + " --fit=320x200 --colours 16",
          "ilbm encode " + a640x480 + " " + out.string() + " --fit 320x200 --colours 16",
          "anim encode " + many + " " + many + " " + out.string() + " --colours 64"}) {
        fs::remove(out);
        ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.output;
        ToolRun dump = Tool("iff dump " + out.string());
        EXPECT_EQ(dump.status, 0) << dump.output;
    }
    EXPECT_NE(Tool("iff dump " + out.string()).output.find("64 colours"), std::string::npos);
    Tool("ilbm encode " + a640x480 + " " + out.string() + " --fit=320x200 --colours 16");
    ToolRun dump = Tool("iff dump " + out.string());
    EXPECT_NE(dump.output.find("raster 320x200"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("16 colours"), std::string::npos) << dump.output;

    ToolRun r = Tool("8svx encode " + Wav("long.wav", 10) + " " + (dir / "LONG.8SV").string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("warning: 160000 bytes of sound"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir / "LONG.8SV"));
}

// Readers of the wrong kind of file, and writes that cannot happen, fail
// with the file named and the reason; usage goes to standard output on
// --help and to standard error (exit 2) for an unknown command.
TEST_F(EncoderLimits, WrongFilesAndFailedWritesSayWhy) {
    const std::string junk = Text("junk.txt", "hello\n"), tone = Wav("tone.wav", 0.5);
    const std::string sample = (dir / "TONE.8SV").string();
    ASSERT_EQ(Tool("8svx encode " + tone + " " + sample).status, 0);
    struct Case {
        std::string args, message;
    } cases[] = {
        {"iff dump " + junk, "qvxtool iff: " + junk + ": not an IFF file"},
        {"nxl dump " + junk, "qvxtool nxl: " + junk + ": not an NXL stream"},
        {"render " + sample + " " + (dir / "o.png").string(),
         "qvxtool render: " + sample + ": an IFF 8SVX file, not a picture"},
        {"ilbm encode " + Png("p.png", 320, 200, 4) + " " + (dir / "no/such/P.LBM").string(),
         "qvxtool ilbm: " + (dir / "no/such/P.LBM").string() +
             ": cannot write (No such file or directory)"},
        {"midi make " + Text("bad.txt", "note 0 0 200 100 10\n") + " " + (dir / "M.MID").string(),
         "0 to 127"},
        // Made as a picture, it would take 30 GB.
        {"ilbm encode " + EmptyPng("huge.png", 100000, 100000) + " " + (dir / "H.LBM").string(),
         "huge.png: a 100000x100000 picture cannot be held in a file of 65 bytes"},
        {"ilbm encode " + EmptyPng("none.png", 16, 16) + " " + (dir / "N.LBM").string(),
         "none.png: not a readable PNG"},
    };
    for (const Case &c : cases) {
        ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
        // One line from the tool, with the library's own words inside it.
        EXPECT_EQ(r.output.find("libpng"), std::string::npos) << c.args << "\n" << r.output;
    }
    ToolRun help = Tool("help ilbm 2>/dev/null");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: qvxtool ilbm encode", 0), 0u) << help.output;
    EXPECT_EQ(Tool("8svx --help 2>/dev/null").status, 0);
    EXPECT_EQ(Tool("--version").output.rfind("qvxtool ", 0), 0u);
    EXPECT_EQ(Tool("frobnicate").status, 2);
    // Only standard error reaches the pipe here.
    ToolRun unknown = Tool("frobnicate 2>&1 >/dev/null | cat");
    EXPECT_NE(unknown.output.find("usage: qvxtool COMMAND"), std::string::npos) << unknown.output;
}

}  // namespace
