// SPDX-License-Identifier: GPL-3.0-or-later
// Scanout: geometry of each BIOS mode, start address latching, line
// doubling, the colour path through attribute registers and DAC.
#include <array>
#include <functional>
#include <string_view>

#include "platform/machine/exit.h"
#include "vga_fixture.h"

namespace {

using Scanout = VgaTest;

TEST_F(Scanout, EachBiosModeGivesItsGeometry) {
    struct Case {
        std::uint8_t mode;
        int width, height;
    };
    const Case cases[] = {
        {0x03, 720, 400}, {0x0D, 320, 200}, {0x0E, 640, 200}, {0x11, 640, 480}, {0x13, 320, 200}};
    for (const Case &c : cases) {
        vpc::biosSetVideoMode(c.mode);
        vpc::FrameView f = vga().scanout();
        EXPECT_EQ(f.width, c.width) << "mode " << int(c.mode);
        EXPECT_EQ(f.height, c.height) << "mode " << int(c.mode);
        EXPECT_EQ(vpc::biosGetVideoMode().mode, c.mode);
    }
    // The player's 640 x 400 layout: mode 0x11 with 400 displayed lines.
    vpc::biosSetVideoMode(0x11);
    crtc(0x12, 0x8F);
    EXPECT_EQ(vga().scanout().height, 400);
}

TEST_F(Scanout, LineDoublingOnAndOff) {
    unchained13();
    // Row 1 of a 320-wide unchained layout begins 80 bytes in.
    seq(0x02, 0x01);
    vga().writeMem(80, 5);  // pixel (0, 1)
    dac(5, 63, 0, 0);
    vpc::FrameView f = vga().scanout();
    ASSERT_EQ(f.height, 200);
    EXPECT_EQ(f.pixels[320], 0xFF0000u);
    crtc(0x09, 0x40);  // each line once: 400 rows, the same memory row 1
    f = vga().scanout();
    ASSERT_EQ(f.height, 400);
    EXPECT_EQ(f.pixels[320], 0xFF0000u);
    EXPECT_EQ(f.pixels[0], 0u);
    crtc(0x09, 0x41);
    EXPECT_EQ(vga().scanout().height, 200);
}

TEST_F(Scanout, UnchainedAndChainedLayouts) {
    vpc::biosSetVideoMode(0x13);
    vpc::biosDefaultPaletteLoading(false);
    for (int i = 0; i < 4; ++i)
        dac(static_cast<std::uint8_t>(i + 1), 0, 0, static_cast<std::uint8_t>(i * 21));
    // Chain-4: byte address y * 320 + x.
    vga().writeMem(320 * 2 + 7, 4);
    EXPECT_EQ(vga().scanout().pixels[320 * 2 + 7], 0x0000FFu);
    // Unchained: pixel x in plane x mod 4 at 80 * y + x / 4.
    unchained13();
    seq(0x02, 1 << (13 % 4));
    vga().writeMem(80 * 3 + 13 / 4, 2);
    EXPECT_EQ(vga().scanout().pixels[320 * 3 + 13], 0x000055u);
}

TEST_F(Scanout, StartAddressTakesEffectAtTheNextRetrace) {
    unchained13();
    seq(0x02, 0x0F);
    vga().fillMem(0x4000, 80, 1);  // first row of page 1
    dac(1, 0, 63, 0);
    nextRetrace();
    crtc(0x0C, 0x40);
    crtc(0x0D, 0x00);
    EXPECT_EQ(vga().scanout().pixels[0], 0u) << "not before the retrace";
    while (vga().inRetrace()) machine.idle();
    EXPECT_EQ(vga().scanout().pixels[0], 0u);
    nextRetrace();
    EXPECT_EQ(vga().displayStart(), 0x4000u);
    EXPECT_EQ(vga().scanout().pixels[0], 0x00FF00u);
}

TEST_F(Scanout, RetraceStatusFollowsVirtualTime) {
    int retraces = 0;
    bool was = false;
    const vpc::Nanos end = machine.now() + vpc::kNanosPerSecond;
    while (machine.now() <= end) {
        const bool now = (vpc::inp(0x3DA) & 0x08) != 0;
        if (now && !was) ++retraces;
        was = now;
        machine.idle();
    }
    EXPECT_EQ(retraces, vpc::kRetraceHz);
}

TEST_F(Scanout, SixteenColourPixelGoesThroughAttributeAndDac) {
    vpc::biosSetVideoMode(0x0E);
    // Pixel 1 of row 0 is colour 0b0110: planes 1 and 2.
    seq(0x02, 0x06);
    vga().writeMem(0, 0x40);
    // Attribute register 6 -> DAC entry 0x2C, whose colour is ours.
    vpc::inp(0x3DA);
    vpc::outp(0x3C0, 0x06);
    vpc::outp(0x3C0, 0x2C);
    vpc::outp(0x3C0, 0x20);
    dac(0x2C, 10, 20, 30);
    vpc::FrameView f = vga().scanout();
    EXPECT_EQ(f.pixels[1], (vpc::dacTo8(10) << 16 | vpc::dacTo8(20) << 8 | vpc::dacTo8(30)));
    // Colour select supplies bits 6-7 of the DAC index.
    vpc::inp(0x3DA);
    vpc::outp(0x3C0, 0x14);
    vpc::outp(0x3C0, 0x04);
    vpc::outp(0x3C0, 0x20);
    dac(0x6C, 63, 63, 63);
    EXPECT_EQ(vga().scanout().pixels[1], 0xFFFFFFu);
    // While the index leaves the palette to the CPU only the border colour shows.
    vpc::inp(0x3DA);
    vpc::outp(0x3C0, 0x11);
    vpc::outp(0x3C0, 0x6C);
    EXPECT_EQ(vga().scanout().pixels[0], 0xFFFFFFu);
    vpc::outp(0x3C0, 0x20);
    EXPECT_EQ(vga().scanout().pixels[0], vga().scanout().pixels[2]);
    EXPECT_NE(vga().scanout().pixels[0], 0xFFFFFFu);
}

TEST_F(Scanout, DacWritesAndReadsBack) {
    dac(200, 1, 2, 63);
    vpc::outp(0x3C7, 200);
    EXPECT_EQ(vpc::inp(0x3C7) & 3, 3);
    EXPECT_EQ(vpc::inp(0x3C9), 1);
    EXPECT_EQ(vpc::inp(0x3C9), 2);
    EXPECT_EQ(vpc::inp(0x3C9), 63);
    EXPECT_EQ(vpc::inp(0x3C9), vga().dacEntry(201)[0]);  // the read index moved on
    vpc::outp(0x3C8, 7);
    vpc::outp(0x3C9, 0xFF);  // components keep six bits
    vpc::outp(0x3C9, 0);
    vpc::outp(0x3C9, 0);
    EXPECT_EQ(vga().dacEntry(7)[0], 63);
    EXPECT_EQ(vpc::inp(0x3C8), 8);
    EXPECT_EQ(vpc::dacTo8(63), 255);
    EXPECT_EQ(vpc::dacTo8(32), 130);  // 32 * 255 / 63 = 129.5
}

TEST_F(Scanout, DacColoursInOneCallMatchPortWrites) {
    // From colour 254 on, so the index wraps, components above 63 masked, and
    // the write state left as the ports leave it (a next data byte goes on).
    const std::uint8_t rgb[] = {1, 2, 3, 70, 5, 6, 7, 8, 9, 10};
    auto state = [&] {
        std::vector<std::array<std::uint8_t, 3>> e;
        for (int i : {253, 254, 255, 0, 1}) e.push_back(vga().dacEntry(i));
        return e;
    };
    for (int i : {253, 254, 255, 0, 1}) dac(static_cast<std::uint8_t>(i), 0, 0, 0);
    vpc::outp(0x3C8, 254);
    for (std::uint8_t b : rgb) vpc::outp(0x3C9, b);
    vpc::outp(0x3C9, 11);
    vpc::outp(0x3C9, 12);
    const auto want = state();
    for (int i : {253, 254, 255, 0, 1}) dac(static_cast<std::uint8_t>(i), 0, 0, 0);
    vga().writeDacColours(254, rgb);
    vpc::outp(0x3C9, 11);
    vpc::outp(0x3C9, 12);
    EXPECT_EQ(state(), want);
    // Loading the same colours again changes nothing to show; a changed one does.
    const std::uint64_t g = vga().generation();
    vga().writeDacColours(254, std::span<const std::uint8_t>(rgb, 9));
    EXPECT_EQ(vga().generation(), g);
    const std::uint8_t other[] = {1, 2, 4};
    vga().writeDacColours(254, other);
    EXPECT_NE(vga().generation(), g);
    EXPECT_EQ(vga().dacEntry(254)[2], 4);
}

TEST_F(Scanout, AChangedPictureIsPresentedOnceAtTheRetrace) {
    unchained13();
    nextPicture();
    const std::size_t before = host.frames.size();
    dac(0, 63, 63, 63);
    EXPECT_EQ(host.frames.size(), before);
    nextRetrace();
    EXPECT_EQ(host.frames.size(), before);  // handed over once the beam reaches the picture
    machine.advance(vpc::kPictureStart);
    ASSERT_EQ(host.frames.size(), before + 1);
    EXPECT_EQ(host.frames.back().pixels[0], 0xFFFFFFu);
    // Writing off-screen memory does not make a new picture.
    seq(0x02, 0x0F);
    vga().fillMem(0x8000, 100, 9);
    nextPicture();
    nextPicture();
    EXPECT_EQ(host.frames.size(), before + 1);
}

// What is written in the blank between the sync and the picture: video
// memory shows on that frame (the pointer drawn over a page just flipped to);
// a start address or colours show from the next frame, as they are taken at
// the sync.
TEST_F(Scanout, WritesInTheBlankAfterTheSync) {
    struct Case {
        const char *what;
        std::function<void()> write;
        bool thisFrame;
    } cases[] = {
        {"memory", [this] { vga().fillMem(0, 80, 1); }, true},
        {"colours", [this] { dac(0, 63, 0, 0); }, false},
        {"start address", [this] { crtc(0x0C, 0x40); }, false},
    };
    for (const Case &c : cases) {
        unchained13();
        seq(0x02, 0x0F);
        dac(1, 63, 0, 0);
        vga().fillMem(0x4000, 80, 1);  // red on the first line of the second page
        nextPicture();
        ASSERT_EQ(host.frames.back().pixels[0], 0u) << c.what;
        nextRetrace();
        c.write();
        machine.advance(vpc::kPictureStart);
        EXPECT_EQ(host.frames.back().pixels[0] == 0xFF0000u, c.thisFrame) << c.what;
        nextPicture();
        EXPECT_EQ(host.frames.back().pixels[0], 0xFF0000u) << c.what;
    }
}

TEST_F(Scanout, ConvertingOnlyChangedRowsMatchesAWholeConversion) {
    // Writes of every kind, on and off the displayed page and across the end
    // of the window, and flips between two pages; after each, the scanout must equal one converted
    // whole (forced by rewriting a DAC entry with its own value), and the frame handed over at the
    // retrace must be that picture.
    struct Layout {
        const char *what;
        bool sixteenColour;
        std::uint16_t start;
    };
    const Layout layouts[] = {
        {"unchained 256 colours", false, 0x0000},
        {"unchained, page wrapping", false, 0xF000},
        {"16 colours", true, 0x0000},
        {"16 colours, page wrapping", true, 0xC000},
        {"chained 256 colours, doubleword addresses", false, 0x0000},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.what);
        const bool chained = std::string_view(l.what).starts_with("chained");
        if (l.sixteenColour)
            vpc::biosSetVideoMode(0x0E);
        else if (chained)
            vpc::biosSetVideoMode(0x13);
        else
            unchained13();
        for (int i = 0; i < 256; ++i)
            dac(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i & 63),
                static_cast<std::uint8_t>((i * 5) & 63), static_cast<std::uint8_t>((i >> 2) & 63));
        crtc(0x0C, static_cast<std::uint8_t>(l.start >> 8));
        crtc(0x0D, static_cast<std::uint8_t>(l.start));
        nextRetrace();
        std::uint32_t seed = 12345;
        auto rnd = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        std::vector<std::uint8_t> data(400);
        for (int step = 0; step < 60; ++step) {
            for (auto &b : data) b = static_cast<std::uint8_t>(rnd());
            const std::uint32_t at = rnd() & 0xFFFF;
            seq(0x02, static_cast<std::uint8_t>(rnd() & 0x0F));
            switch (step % 7) {
                case 6: {  // show the other page, as double buffering does
                    const std::uint16_t other = vga().displayStart() == l.start
                                                    ? static_cast<std::uint16_t>(l.start + 0x4000)
                                                    : l.start;
                    crtc(0x0C, static_cast<std::uint8_t>(other >> 8));
                    crtc(0x0D, static_cast<std::uint8_t>(other));
                    nextRetrace();
                    vga().writeMemBlock(l.start + 0x4000 + (at & 0x3FFF), data);
                    break;
                }
                case 0:
                    vga().writeMemBlock(at, data);
                    break;
                case 1:
                    vga().fillMem(at, rnd() % 3000, data[0]);
                    break;
                case 2:
                    vga().setPlaneByte(static_cast<int>(rnd() & 3), at, data[1]);
                    break;
                case 3:
                    vga().writePixelsUnchained(at, data);
                    break;
                case 4:  // write mode 2 through the latches, one pixel's bit
                    gfx(0x05, 0x02);
                    gfx(0x08, static_cast<std::uint8_t>(1 << (rnd() & 7)));
                    vga().readMem(at);
                    vga().writeMem(at, data[2]);
                    gfx(0x08, 0xFF);
                    gfx(0x05, 0x00);
                    break;
                default:  // chain-4 addressing for a moment
                    seq(0x04, 0x0E);
                    vga().writeMem(at, data[3]);
                    seq(0x04, chained ? 0x0E : 0x06);
                    break;
            }
            const vpc::FrameView part = vga().scanout();
            const std::vector<std::uint32_t> got(part.pixels.begin(), part.pixels.end());
            dac(7, 7, 35 & 63, 1);  // entry 7's own value
            const vpc::FrameView whole = vga().scanout();
            ASSERT_TRUE(std::equal(got.begin(), got.end(), whole.pixels.begin()))
                << "step " << step;
            if (step % 5 == 4) {
                vga().setPlaneByte(0, l.start + 10u * static_cast<std::uint32_t>(step), data[5]);
                const vpc::FrameView f = vga().scanout();
                const std::vector<std::uint32_t> now(f.pixels.begin(), f.pixels.end());
                nextRetrace();
                ASSERT_FALSE(host.frames.empty());
                EXPECT_EQ(host.frames.back().pixels, now) << "step " << step;
            }
        }
    }
}

TEST_F(Scanout, StickyPaletteSurvivesModeSets) {
    vpc::biosSetVideoMode(0x13);
    vpc::biosDefaultPaletteLoading(false);
    dac(1, 5, 6, 7);
    vpc::biosSetVideoMode(0x0E);
    EXPECT_EQ(vga().dacEntry(1), (std::array<std::uint8_t, 3>{5, 6, 7}));
    vpc::biosDefaultPaletteLoading(true);
    vpc::biosSetVideoMode(0x13);
    EXPECT_EQ(vga().dacEntry(1), (std::array<std::uint8_t, 3>{0, 0, 42}));
}

TEST_F(Scanout, ModeSetKeepsMemoryWithBitSeven) {
    vpc::biosSetVideoMode(0x13);
    vga().writeMem(5, 77);
    vpc::biosSetVideoMode(0x93);
    EXPECT_EQ(vga().readMem(5), 77);
    EXPECT_EQ(vpc::biosGetVideoMode().mode, 0x93);
    vpc::biosSetVideoMode(0x13);
    EXPECT_EQ(vga().readMem(5), 0);
}

}  // namespace

namespace {

TEST(ScanoutTeardown, APictureNotYetShownIsShownAtTheEnd) {
    RecordingHost host;
    {
        vpc::Machine m(host);
        vpc::setCurrentMachine(&m);
        vpc::biosSetVideoMode(0x13);
        vpc::outp(0x3C8, 0);
        vpc::outp(0x3C9, 63);
        vpc::outp(0x3C9, 63);
        vpc::outp(0x3C9, 63);
        EXPECT_TRUE(host.frames.empty());
    }
    vpc::setCurrentMachine(nullptr);
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(host.frames[0].width, 320);
    EXPECT_EQ(host.frames[0].pixels[0], 0xFFFFFFu);
}

// A run that stops because no more input will come hands over the picture it
// drew first, at the retrace that shows it, as it would have shown while the
// program waited.
TEST_F(Scanout, AStopForWantOfInputWaitsForThePictureToBeShown) {
    host.stopWhenInputEnds(true);
    unchained13();
    nextPicture();
    dac(0, 63, 63, 63);
    const vpc::Nanos drawn = machine.now();
    int code = -1;
    try {
        machine.idleForInput();
    } catch (const vpc::ProgramExit &e) {
        code = e.code;
    }
    EXPECT_EQ(code, vpc::kExitWaitedForInput);
    ASSERT_FALSE(host.frames.empty());
    EXPECT_EQ(host.frames.back().pixels[0], 0xFFFFFFu) << "the last picture was not handed over";
    EXPECT_GT(host.frames.back().at, drawn);
    EXPECT_FALSE(vga().settling());
}

// The machine's end hands over the frame a sync has begun as the beam finds
// it, then what was drawn since: colours changed in the blank never replace
// the frame under way.
TEST(ScanoutTeardown, TheFrameUnderWayIsHandedOverBeforeWhatFollows) {
    RecordingHost host;
    {
        vpc::Machine m(host);
        vpc::setCurrentMachine(&m);
        vpc::biosSetVideoMode(0x13);
        auto colour0 = [](std::uint8_t r, std::uint8_t g) {
            vpc::outp(0x3C8, 0);
            vpc::outp(0x3C9, r);
            vpc::outp(0x3C9, g);
            vpc::outp(0x3C9, 0);
        };
        colour0(63, 0);
        while (!vpc::vga().inRetrace()) m.idle();  // the sync finds red
        colour0(0, 63);                            // green in its blank
    }
    vpc::setCurrentMachine(nullptr);
    ASSERT_EQ(host.frames.size(), 2u);
    EXPECT_EQ(host.frames[0].pixels[0], 0xFF0000u) << "the frame under way was lost";
    EXPECT_EQ(host.frames[1].pixels[0], 0x00FF00u);
}

}  // namespace
