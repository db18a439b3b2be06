// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of encoded streams reach the screen as their source PNGs, at the
// ticks their time codes give.
#include "platform/dos/cd_timing.h"
#include "player/graphics/private/graphics_state.h"
#include "player/shot/scores.h"
#include "player/stream/private/stream_state.h"
#include "stream_fixture.h"

namespace streamtest {
namespace {

using Playback = StreamTest;

TEST_F(Playback, FullScreen256ColourPicturesAppearAtTheirTimeCodes) {
    Image a = pattern(320, 200, 256, 1), b = pattern(320, 200, 256, 2);
    savePng("a.png", a);
    savePng("b.png", b);
    build(
        "screen width 320 height 200 depth 8\n"
        "picture a.png at 10\n"
        "picture b.png at 40\n"
        "end\n");
    mode256();
    EXPECT_EQ(play(), 0);
    const auto *fa = frameAt(25);
    const auto *fb = frameAt(60);
    ASSERT_TRUE(fa && fb);
    EXPECT_TRUE(fa->pixels == render(a, 0, 0));
    EXPECT_TRUE(fb->pixels == render(b, 0, 0));
    // Each is shown first at the retrace after its tick.
    auto first = [&](const Rgb &want) {
        for (auto &f : host.frames)
            if (f.pixels == want) return f.at;
        return vpc::Nanos(-1);
    };
    vpc::Nanos ta = first(render(a, 0, 0)), tb = first(render(b, 0, 0));
    for (auto [shown, tick] : {std::pair{ta, 10}, std::pair{tb, 40}}) {
        EXPECT_GE(shown, vpc::ticksToNanos(tick)) << "the picture at " << tick << " came early";
        EXPECT_LE(shown, vpc::ticksToNanos(tick) + vpc::kFramePeriod)
            << "the picture at " << tick << " missed the first retrace after its tick, at "
            << static_cast<double>(shown) / vpc::ticksToNanos(1) << " ticks";
    }
    EXPECT_EQ(TheGraphics().CurrentView->CurBuf, 1);  // the page on display when the stream ended
}

// After a stream the view names the page the screen shows, whether the stream
// flipped pages or never showed a picture of its own: the next shot starts
// from that page, and any other would bring back an old picture.
TEST_F(Playback, AfterAStreamTheViewNamesThePageOnScreen) {
    for (const char *name : {"a.png", "b.png"}) savePng(name, pattern(320, 200, 256, name[0]));
    build("screen width 320 height 200 depth 8\npicture a.png at 0\npicture b.png at 10\nend\n",
          "TWO.NXL");
    build("screen width 320 height 200 depth 8\npicture a.png at 0\nend\n", "ONE.NXL");
    build(
        "screen width 320 height 200 depth 8\npicture a.png at 0 stream 2\n"
        "picture b.png at 10 stream 2\nend\n",
        "NONE.NXL");
    struct Case {
        const char *what;
        std::vector<std::string> streams;
    } cases[] = {
        {"two pictures", {"TWO.NXL"}},
        {"one picture", {"ONE.NXL"}},
        {"no picture of its own", {"NONE.NXL"}},
        {"two pictures, then none", {"TWO.NXL", "NONE.NXL"}},
        {"one picture, then none", {"ONE.NXL", "NONE.NXL"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TheGraphics().CurrentView = nullptr;
        mode256();
        for (const std::string &name : c.streams) {
            ASSERT_EQ(play(name), 0) << name;
            vpc::outp(0x3D4, 0x0C);
            unsigned start = vpc::inp(0x3D5) << 8;
            vpc::outp(0x3D4, 0x0D);
            start |= vpc::inp(0x3D5);
            ASSERT_TRUE(TheGraphics().CurrentView);
            EXPECT_EQ(TheGraphics().CurrentView->CurBuf,
                      static_cast<int>(start / TheStream().XLBufSiz))
                << "after " << name << " the view names page " << TheGraphics().CurrentView->CurBuf
                << " but the screen shows the page at " << start;
        }
    }
}

// On a single-speed drive the pictures come in later than their time codes:
// each is shown as soon as it has been read, and none is dropped.
class SlowDrive : public StreamTest {
  protected:
    SlowDrive() { profile.cdromKBps = 150; }
};

TEST_F(SlowDrive, LateFramesAreShownAsSoonAsTheyAreRead) {
    constexpr int kPictures = 5;
    std::string source = "screen width 320 height 200 depth 8\n";
    std::vector<Image> images;
    for (int i = 0; i < kPictures; ++i) {
        images.push_back(pattern(320, 200, 256, 10 + i));
        savePng("p" + std::to_string(i) + ".png", images.back());
        source += "picture p" + std::to_string(i) + ".png at " + std::to_string(2 * i) + "\n";
    }
    const std::vector<std::uint8_t> file = build(source + "end\n");
    mode256();
    const vpc::Nanos start = machine->now();
    EXPECT_EQ(play(), 0);
    // A picture's bytes end about (i + 1) / N of the way through the file;
    // it cannot show before they are read, and is shown within one more 8 KB
    // read, the drive's first seek and two display refreshes after.
    const double perByte = 1e9 / (150.0 * 1024.0);
    vpc::Nanos last = 0;
    for (int i = 0; i < kPictures; ++i) {
        const Rgb want = render(images[static_cast<std::size_t>(i)], 0, 0);
        vpc::Nanos shownAt = -1;
        for (auto &f : host.frames)
            if (f.pixels == want) {
                shownAt = f.at - start;
                break;
            }
        ASSERT_GE(shownAt, 0) << "picture " << i << " was never shown";
        const double readBy = perByte * static_cast<double>(file.size()) * (i + 1) / kPictures;
        EXPECT_GT(static_cast<double>(shownAt), readBy - perByte * 8192) << i;
        EXPECT_LT(static_cast<double>(shownAt),
                  readBy + perByte * (8192 + vpc::kCdSeekBytes) + 2.0 * vpc::kFramePeriod)
            << i;
        EXPECT_GT(shownAt, vpc::ticksToNanos(2 * i)) << "picture " << i << " is late";
        EXPECT_GT(shownAt, last) << i;
        last = shownAt;
    }
}

}  // namespace
}  // namespace streamtest

namespace streamtest {
namespace {

// Line modes on a centred 160 x 100 picture area (the smaller header centres it
// at 80, 50): each case gives the rectangle's width and lines and where the
// screen shows them.
struct ModeCase {
    const char *name;
    int mode, width, lines;
    int sx, sy, step;  // pixel width, line height and line step on screen
};

class LineModes : public StreamTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LineModes, DrawTheSourceScaledAsTheModeSays) {
    const ModeCase &c = GetParam();
    Image img = pattern(c.width, c.lines, 256, 3);
    savePng("p.png", img);
    build(
        "screen width 160 height 100 depth 8\n"
        "picture p.png at 0 mode " +
        std::to_string(c.mode) + "\nend\n");
    mode256();
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(screen() == render(img, 80, 50, c.sx, c.sy, c.step)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Stream, LineModes,
    ::testing::Values(ModeCase{"plain", 0x00, 160, 100, 1, 1, 1},
                      ModeCase{"stretched", 0x01, 80, 100, 2, 1, 1},
                      ModeCase{"doubled", 0x02, 160, 50, 1, 2, 2},
                      ModeCase{"spaced", 0x04, 160, 50, 1, 1, 2},
                      ModeCase{"spacing wins over doubling", 0x06, 160, 50, 1, 1, 2},
                      ModeCase{"stretched and doubled", 0x03, 80, 50, 2, 2, 2}),
    [](const auto &info) {
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(Playback, RectanglesBuildOnePictureShownByTheLastAndKeepPaletteFlips) {
    Image full = pattern(320, 200, 256, 4);
    Image other = pattern(320, 200, 256, 9);  // same pixels shifted, another palette
    savePng("f.png", full);
    savePng("o.png", other);
    // Top half, then bottom half with the palette and the flip; then the next
    // picture keeps the palette of the first (show 0x05).
    build(
        "screen width 320 height 200 depth 8\n"
        "picture f.png at 0 rect 0 0 320 100 show 0 palette none\n"
        "picture f.png at 0 rect 0 100 320 100 show flip\n"
        "picture o.png at 30 show keep-palette,flip\n"
        "end\n");
    mode256();
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(frameAt(20)->pixels == render(full, 0, 0));
    // The second picture's pixels through the first picture's colours.
    Image mixed = other;
    mixed.palette = full.palette;
    EXPECT_TRUE(screen() == render(mixed, 0, 0));
    // No frame ever showed half a picture.
    for (auto &f : host.frames) {
        std::size_t black = std::count(f.pixels.begin(), f.pixels.end(), 0u);
        EXPECT_TRUE(black == f.pixels.size() || f.pixels == render(full, 0, 0) ||
                    f.pixels == render(mixed, 0, 0));
    }
}

TEST_F(Playback, ScoreBarOfScoreThreeAndUnitTenIsThirtyOnePixelsLong) {
    Image img = pattern(320, 200, 256, 5);
    savePng("p.png", img);
    build(
        "screen width 320 height 200 depth 8\n"
        "input slot 0\n"
        "on always switch 1 once\n"
        "input slot 1\n"
        "on always inc 3 stays\n"  // one more after this, the bar and the picture
        "bar slot 1 score 3 x 20 y 150 thick 1 unit 10 colour 200 vertical 0\n"
        "picture p.png at 0 show flip,bar1\n"
        "end\n");
    mode256();
    EXPECT_EQ(play(), 0);
    ASSERT_EQ(TheStream().XLScores[3], 3);  // no input check follows the end frame
    Rgb want = render(img, 0, 0);
    for (int y = 150; y < 152; ++y)
        for (int x = 20; x < 51; ++x) want[y * 320 + x] = shown(img.palette[200]);
    EXPECT_TRUE(screen() == want);
}

TEST_F(Playback, SixteenColourPicturesFullAndStretched) {
    Image img = pattern(320, 200, 16, 6);
    Image half = pattern(160, 100, 16, 7);
    savePng("p.png", img);
    savePng("h.png", half);
    build(
        "screen width 320 height 200 depth 4\n"
        "picture p.png at 0\n"
        "picture h.png at 20 pos 0 0 mode stretch,double\n"
        "end\n");
    mode16();
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(frameAt(15)->pixels == render(img, 0, 0));
    EXPECT_TRUE(screen() == render(half, 0, 0, 2, 2, 2));
}

// Bars are cut to the visible picture, never running on into the other page,
// and 16-colour streams draw them in the planar layout: each case's rectangle
// and nothing else is in the bar's colour.
TEST_F(Playback, ScoreBarsAreCutToThePictureInBothLayouts) {
    struct Case {
        int depth, x, y, thick, unit, vertical;
        int x0, y0, x1, y1;  // the rectangle shown, bounds included
    } cases[] = {
        {8, 20, 150, 3, 67, 1, 20, 150, 23, 199},  // 202 long from line 150
        {8, 300, 10, 1, 10, 0, 300, 10, 319, 11},  // 31 long from column 300
        {4, 21, 40, 0, 10, 0, 21, 40, 51, 40},
        {4, 5, 190, 2, 10, 1, 5, 190, 7, 199},
    };
    for (const Case &c : cases) {
        InitScores();  // score 3 counts from 0 in each case
        const int colours = c.depth == 8 ? 256 : 16, colour = c.depth == 8 ? 200 : 12;
        Image img = pattern(320, 200, colours, 5);
        savePng("p.png", img);
        build("screen width 320 height 200 depth " + std::to_string(c.depth) +
              "\ninput slot 0\non always switch 1 once\ninput slot 1\non always inc 3 stays\n"
              "bar slot 1 score 3 x " +
              std::to_string(c.x) + " y " + std::to_string(c.y) + " thick " +
              std::to_string(c.thick) + " unit " + std::to_string(c.unit) + " colour " +
              std::to_string(colour) + " vertical " + std::to_string(c.vertical) +
              "\npicture p.png at 0 show flip,bar1\nend\n");
        if (c.depth == 8)
            mode256();
        else
            mode16();
        EXPECT_EQ(play(), 0);
        Rgb want = render(img, 0, 0);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x) want[y * 320 + x] = shown(img.palette[colour]);
        EXPECT_TRUE(screen() == want) << "bar at " << c.x << "," << c.y;
        // The page not shown was never drawn on.
        bool clean = true;
        for (std::uint32_t a = 0; a < TheStream().XLBufSiz; ++a)
            for (int p = 0; p < 4; ++p)
                clean = clean && vpc::vga().planeByte(
                                     p, TheStream().XLDrawBuf * TheStream().XLBufSiz + a) == 0;
        EXPECT_TRUE(clean) << "bar at " << c.x << "," << c.y;
    }
    InitScores();
}

}  // namespace
}  // namespace streamtest
