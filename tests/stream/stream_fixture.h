// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with a headless host, its VGA, the event system, a D: drive on a
// temporary folder and the stream engine up; streams are built from sources
// by the encoder and played through CDXL.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_bios.h"
#include "player/events/events.h"
#include "player/events/private/events_state.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/startup/main.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/private/xl_state.h"
#include "player/stream/stream.h"
#include "support/scratch.h"
#include "tools/common/indexed_png.h"
#include "tools/nxl/nxl_encode.h"
#include "tools/nxl/nxl_source.h"

namespace streamtest {

using Image = tools::IndexedImage;
using Rgb = std::vector<std::uint32_t>;  // 0xRRGGBB per pixel

// Every frame the card hands to the host, with its virtual time, and the sound.
class RecordingHost : public vpc::HeadlessHost {
  public:
    void presentFrame(vpc::Machine &m, const vpc::FrameView &f) override {
        frames.push_back({m.now(), f.width, f.height, {f.pixels.begin(), f.pixels.end()}});
    }
    void audio(vpc::Machine &, std::span<const std::int16_t> s) override {
        heard.insert(heard.end(), s.begin(), s.end());
    }
    struct Frame {
        vpc::Nanos at;
        int width, height;
        Rgb pixels;
    };
    std::vector<Frame> frames;
    std::vector<std::int16_t> heard;  // stereo frames at the mixer's rate from time 0
};

// A picture of w x h with a palette of n distinct colours and a pattern that
// shows any misplaced pixel.
inline Image pattern(int w, int h, int colours, int seed = 0) {
    Image img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < colours; ++i)
        img.palette.push_back({static_cast<std::uint8_t>((i * 37 + seed * 11) & 0xFF),
                               static_cast<std::uint8_t>((i * 91 + 40 + seed * 5) & 0xFF),
                               static_cast<std::uint8_t>((i * 53 + 7 * seed) & 0xFF)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + seed) % colours));
    return img;
}

// What the screen shows for a palette entry: 8 bits to the DAC's 6 and back.
inline std::uint32_t shown(const std::array<std::uint8_t, 3> &c) {
    return static_cast<std::uint32_t>(tools::dac6to8(tools::dac8to6(c[0])) << 16 |
                                      tools::dac6to8(tools::dac8to6(c[1])) << 8 |
                                      tools::dac6to8(tools::dac8to6(c[2])));
}

class StreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = testsupport::FreshTestFolder("qvx-nxl");
        machine = std::make_unique<vpc::Machine>(host, profile);
        vpc::setCurrentMachine(machine.get());
        ResetGlobals();  // nothing of an earlier case: no shot up, no score stored
        vpc::dos().mount('D', {root}, "TORVA1");
        TheStartup().DataDrive = 'D';
        TheStartup().DataPath[0] = 0;
        TheEvents().Joypad = 0;
        ASSERT_EQ(InitEvents(), 1);
        ASSERT_EQ(TIM_Init(), 0);
        ASSERT_EQ(XL_Init(), 1);
        InitViews();
    }
    void TearDown() override {
        TheGraphics().CurrentView = nullptr;  // it lived in this machine's memory
        XL_UnInit();
        TIM_UnInit();
        KillEvents();
        vpc::setCurrentMachine(nullptr);
        machine.reset();
    }

    // The screen mode a stream's view asks for, with the old picture's page shown.
    void mode256() {
        vpc::biosSetVideoMode(0x13);
        vpc::outpw(0x3C4, 0x0604);  // chain-4 off
        vpc::outpw(0x3D4, 0x0014);
        vpc::outpw(0x3D4, 0xE317);
        showPage(0xC000);
    }
    void mode16() {
        vpc::biosSetVideoMode(0x0D);
        std::array<std::uint8_t, 17> regs{};
        for (int i = 0; i < 16; ++i) regs[i] = static_cast<std::uint8_t>(i);
        vpc::biosSetAllPaletteRegisters(regs);
        showPage(0xE000);
    }
    void showPage(std::uint16_t start) {
        vpc::outpw(0x3D4, static_cast<std::uint16_t>((start & 0xFF00) | 0x0C));
        vpc::outpw(0x3D4, static_cast<std::uint16_t>((start << 8) | 0x0D));
    }

    void savePng(const std::string &name, const Image &img) {
        ASSERT_EQ(tools::writeIndexedPng((root / name).string(), img), "");
    }
    // Encodes a source into D:\NAME; the source's files are looked up in the drive folder.
    std::vector<std::uint8_t> build(const std::string &source, const std::string &name = "T.NXL") {
        nxltool::Source src;
        std::string e = nxltool::parseSource(source, "test", src);
        EXPECT_EQ(e, "");
        std::vector<std::uint8_t> out;
        e = nxltool::encodeSource(src, "test", root.string(), out);
        EXPECT_EQ(e, "");
        write(name, out);
        return out;
    }
    void write(const std::string &name, const std::vector<std::uint8_t> &bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Plays D:\NAME; a program exit inside (user abort) gives -100 - exit code.
    int play(const std::string &name = "T.NXL") {
        int r;
        try {
            r = CDXL(name.c_str());
        } catch (const vpc::ProgramExit &e) {
            r = -100 - e.code;
        }
        machine->setTimeLimit(std::nullopt);
        machine->advance(vpc::ticksToNanos(3));  // the last flip reaches the screen
        return r;
    }

    // Posts a key press at a virtual tick, as the keyboard interrupt would.
    void keyAt(std::int64_t tick, std::uint8_t scan, std::uint8_t mods = 0) {
        machine->events().addAt(vpc::ticksToNanos(tick), [scan, mods] {
            std::uint8_t old = TheEvents().EvtMods;
            TheEvents().EvtMods = mods;
            SysEvent e{};
            e.EvtCode = EVT_KEYDOWN;
            e.EvtMessage = static_cast<std::uint16_t>(scan << 8);
            QueueEvt(&e);
            TheEvents().EvtMods = old;
        });
    }

    // The picture on screen now.
    Rgb screen() {
        auto f = vpc::vga().scanout();
        return Rgb(f.pixels.begin(), f.pixels.end());
    }
    // The frame presented last at or before tick t.
    const RecordingHost::Frame *frameAt(std::int64_t tick) {
        const RecordingHost::Frame *r = nullptr;
        for (auto &f : host.frames)
            if (f.at <= vpc::ticksToNanos(tick)) r = &f;
        return r;
    }

    std::filesystem::path root;
    vpc::MachineProfile profile;  // a test's constructor may change it
    RecordingHost host;
    std::unique_ptr<vpc::Machine> machine;
};

// A 320 x 200 screen image: background colour 0 (black) with img drawn at
// (x, y), each source pixel sx wide and sy high, every `step` screen lines.
inline Rgb render(const Image &img, int x, int y, int sx = 1, int sy = 1, int step = 1,
                  Rgb base = {}) {
    if (base.empty()) base.assign(320 * 200, shown(img.palette[0]));
    for (int r = 0; r < img.height; ++r)
        for (int dy = 0; dy < sy; ++dy)
            for (int c = 0; c < img.width; ++c)
                for (int dx = 0; dx < sx; ++dx) {
                    int px = x + c * sx + dx, py = y + r * step + dy;
                    if (px < 320 && py < 200)
                        base[py * 320 + px] = shown(img.palette[img.at(c, r)]);
                }
    return base;
}

}  // namespace streamtest
