// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool nxl: the source language, the frame layouts it writes, and the dump
// that gives any file back as source.
#include <cstring>
#include <random>

#include "player/stream/nxl_format.h"
#include "stream_fixture.h"
#include "tools/iff/png_read.h"
#include "tools/nxl/nxl_dump.h"

namespace streamtest {
namespace {

using Tool = StreamTest;

std::vector<std::uint8_t> encode(const std::string &text, const std::string &dir,
                                 std::string *err = nullptr) {
    nxltool::Source src;
    std::string e = nxltool::parseSource(text, "src", src);
    std::vector<std::uint8_t> out;
    if (e.empty()) e = nxltool::encodeSource(src, "src", dir, out);
    if (err)
        *err = e;
    else
        EXPECT_EQ(e, "");
    return out;
}

TEST(NxlSource, ErrorsNameTheLineAndWhatWasExpected) {
    struct Case {
        const char *text, *error;
    } cases[] = {
        {"screen width 320\nbogus 1\n", "src:2: unknown statement 'bogus'"},
        {"screen width\n", "src:1: 'width' needs 1 values"},
        {"screen width 320 width 200\n", "src:1: 'width' given twice"},
        {"screen depth 8 colour 3\n", "src:1: unexpected 'colour' in screen"},
        {"on select stop 3\n", "src:1: 'on' belongs after an 'input' statement"},
        {"input slot 0\non jump stop 3\n", "src:2: expected an input code"},
        {"input slot 0\non select fly 3\n", "src:2: expected an action"},
        {"input slot 0\non select stop 300\n", "src:2: expected the action's argument (0..255)"},
        {"input slot 0\non select stop 3 if score 1 ~ 2\n",
         "src:2: expected a comparison (=, > or <)"},
        {"raw 0g\n", "src:1: expected hexadecimal bytes"},
        {"picture\n", "src:1: expected a file name or number after 'picture'"},
    };
    for (const Case &c : cases) {
        nxltool::Source src;
        std::string e = nxltool::parseSource(c.text, "src", src);
        EXPECT_EQ(e.substr(0, std::strlen(c.error)), c.error) << c.text;
    }
    std::string e;
    encode("screen width 70000\n", "", &e);
    EXPECT_EQ(e, "src:1: 'width' needs a number up to 65535, not '70000'");
    encode("picture nothere.png\n", "/nonexistent", &e);
    EXPECT_NE(e.find("src:1: /nonexistent/nothere.png"), std::string::npos) << e;
}

TEST_F(Tool, PictureLinesAreWrittenInTheScreensPlaneOrder) {
    Image img = pattern(16, 2, 256, 0);
    for (int i = 0; i < 32; ++i) img.pixels[i] = static_cast<std::uint8_t>(i);
    savePng("p.png", img);
    auto f =
        encode("screen depth 8\npicture p.png palette 2\npicture p.png mode stretch palette none\n",
               root.string());
    // 256 colours: x = 0, 4, 8, 12, then 1, 5, 9, 13, ...
    const std::uint8_t *line = &f[64 + 64 + 6];
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 16),
              (std::vector<std::uint8_t>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
    std::size_t second = 64 + nxl::get32(f, 64 + nxl::kSize);
    line = &f[second + 64];
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 16),
              (std::vector<std::uint8_t>{0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}));
    EXPECT_EQ(f[second + nxl::kGMode], 1);

    // 16 colours: plane lines one after another, leftmost pixel in the top bit.
    Image p16 = pattern(8, 1, 16, 0);
    p16.pixels = {1, 2, 4, 8, 15, 0, 0, 3};
    savePng("q.png", p16);
    f = encode("screen depth 4\npicture q.png palette none\n", root.string());
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 128, f.begin() + 132),
              (std::vector<std::uint8_t>{0x89, 0x49, 0x28, 0x18}));
}

TEST_F(Tool, InputEntriesAndBarsInTheirBytes) {
    auto f = encode(
        "screen\n"
        "input slot 3 wait frame 9\n"
        "on select stop 3\n"
        "on always inc 2 if score 1 > 4 stays\n"
        "on right switch 2 if score 1 = score 2 frame\n"
        "bar slot 1 score 3 x 10 y 20 thick 2 unit 10 colour 15 vertical 1\n",
        "");
    const std::uint8_t *in = &f[64];
    EXPECT_EQ(in[nxl::kType], nxl::kInput);
    EXPECT_EQ(in[nxl::kFlags], 1);
    EXPECT_EQ(nxl::get16(f, 64 + nxl::kStream), 3);
    EXPECT_EQ(nxl::get32(f, 64 + nxl::kFrame), 9u);
    auto entry = [&](int i) { return std::vector<std::uint8_t>(in + 16 + 5 * i, in + 21 + 5 * i); };
    EXPECT_EQ(entry(5), (std::vector<std::uint8_t>{0x02, 3, 0, 0, 0}));
    EXPECT_EQ(entry(0), (std::vector<std::uint8_t>{0x14, 2, 2, 1, 4}));
    EXPECT_EQ(entry(4), (std::vector<std::uint8_t>{0x21, 2, 4, 1, 2}));
    const std::uint8_t *bar = &f[128];
    EXPECT_EQ(bar[0], nxl::kBar);
    std::uint16_t want[8] = {1, 3, 10, 20, 2, 10, 15, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nxl::get16(f, 128 + 16 + 2 * i), want[i]);
}

TEST_F(Tool, DumpGivesEveryFileBackByteForByte) {
    savePng("a.png", pattern(64, 20, 256, 1));
    savePng("b.png", pattern(32, 10, 8, 2));
    std::vector<std::vector<std::uint8_t>> files;
    files.push_back(
        encode("screen width 64 height 20 depth 8 audio 16000 version 1 viewmode 3\n"
               "+ 0102030405060708\n"
               "input slot 2 flags 3\n"
               "on up switch 1 stays\n"
               "on cancel action 12 7 test 9 1 2 binding 5\n"
               "picture a.png at 5 stream 2 rect 8 2 48 10 pos 16 4 mode double show "
               "keep-palette,flip,bar0 palette 17 fx 10 20 nokeys pad 3\n"
               "audio at 7 more bytes 4\n+ 80818283\n"
               "effect-slice start total 8 bytes 4\n+ 7f7e7d7c\n"
               "bar slot 0 score 3 x 1 y 2 thick 0 unit 10 colour 200 vertical 0\n"
               "raw 09\n"
               "end frame 77\n",
               root.string()));
    files.push_back(encode(
        "screen depth 3\npicture b.png mode stretch\npicture b.png rect 8 0 16 10 palette none\n",
        root.string()));
    std::mt19937 rng(3);
    for (int i = 0; i < 10; ++i) {
        std::vector<std::uint8_t> g = files[0];
        g.resize(rng() % (g.size() + 200), 0x5A);
        for (int k = 0; k < 20 && !g.empty(); ++k)
            g[rng() % g.size()] = static_cast<std::uint8_t>(rng());
        files.push_back(g);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (bool pictures : {true, false}) {
            std::string text;
            std::string prefix = pictures ? (root / ("dump" + std::to_string(i))).string() : "";
            ASSERT_EQ(nxltool::dumpNxl(files[i], prefix, text), "");
            auto back = encode(text, root.string());
            EXPECT_TRUE(back == files[i])
                << "file " << i << (pictures ? " with pictures" : " raw") << "\n"
                << text.substr(0, 2000);
            if (i == 0 && pictures) {
                EXPECT_NE(
                    text.find(
                        "picture dump0-0001.png at 5 frame 1 stream 2 pos 16 4 mode 0x2 show 0xd"),
                    std::string::npos)
                    << text;
                EXPECT_NE(text.find("on cancel action 12 7 test 9 1 2 binding 5"),
                          std::string::npos);
            }
        }
    }
}

// frames GLOB: one picture a matching file in the order of their numbers,
// fps apart; with fit and colours any PNG is scaled onto the screen and
// reduced. Patterns that match nothing or leave the source's folder fail.
TEST_F(Tool, FramesMakeOnePictureAFileInNumberOrder) {
    std::filesystem::create_directories(root / "video");
    for (int i : {1, 2, 10}) {
        // Red, green, blue in number order, a gradient of noise over each.
        const std::uint32_t base = i == 1 ? 0xC00000 : i == 2 ? 0x00C000 : 0x0000C0;
        tools::RgbImage f = tools::MakeRgbImage(640, 480, [&](int x, int y) {
            return base | static_cast<std::uint32_t>((x * 7 + y * 3) % 32) * 0x010101;
        });
        std::string err;
        ASSERT_TRUE(tools::WritePngRgb(
            (root / "video" / ("f" + std::to_string(i) + ".png")).string(), f, err))
            << err;
    }
    std::filesystem::create_directories(root / "video/f3.png.d");  // a folder never matches
    std::vector<std::uint8_t> out = build(
        "screen width 320 height 200 depth 8\nframes video/f*.png at 30 fps 4 fit "
        "colours 32\nend\n");
    std::string text;
    ASSERT_EQ(nxltool::dumpNxl(out, (root / "d").string(), text), "");
    for (const char *line : {"picture d-0001.png at 30 frame 1", "picture d-0002.png at 45 frame 2",
                             "picture d-0003.png at 60 frame 3"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("d-0004.png"), std::string::npos) << text;
    // The third picture is f10.png, the blue one, scaled onto the screen.
    tools::IndexedImage third;
    ASSERT_EQ(tools::readIndexedPng((root / "d-0003.png").string(), third), "");
    ASSERT_EQ(third.width, 320);
    ASSERT_EQ(third.height, 200);
    const auto &centre = third.palette[third.at(160, 100)];
    EXPECT_GT(centre[2], 150);
    EXPECT_LT(centre[0], 60);

    struct Case {
        const char *source, *error;
    } cases[] = {
        {"frames video/g*.png\n", "test:1: frames video/g*.png: no file matches"},
        {"frames ../video/f*.png\n", "test:1: frames ../video/f*.png: the pattern stays below"},
        {"frames v*/f*.png\n", "test:1: frames v*/f*.png: the pattern is FOLDER/NAME*.png"},
        {"frames video/f*.png fps 0\n", "test:1: 'fps' is 1 to 60"},
    };
    for (const Case &c : cases) {
        nxltool::Source src;
        ASSERT_EQ(nxltool::parseSource(c.source, "test", src), "") << c.source;
        std::vector<std::uint8_t> bytes;
        std::string e = nxltool::encodeSource(src, "test", root.string(), bytes);
        EXPECT_EQ(e.rfind(c.error, 0), 0u) << e;
    }
}

TEST(NxlPalette, SixBitValuesSurviveThePngRoundTrip) {
    for (int v = 0; v < 64; ++v)
        EXPECT_EQ(tools::dac8to6(tools::dac6to8(static_cast<std::uint8_t>(v))), v);
}

}  // namespace
}  // namespace streamtest
