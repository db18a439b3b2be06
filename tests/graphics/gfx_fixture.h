// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with a headless host, its VGA, XMS and a C: drive on a scratch
// folder, ready for the player's display code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"
#include "support/scratch.h"
#include "tools/iff/iff_commands.h"
#include "tools/iff/png_read.h"
#include "tools/iff/render.h"

class GfxTest : public ::testing::Test {
  public:
    // A picture whose pixel (x, y) is colour(x, y), 0xRRGGBB.
    static tools::RgbImage Image(int w, int h,
                                 const std::function<std::uint32_t(int, int)> &colour) {
        return tools::MakeRgbImage(w, h, colour);
    }

    GfxTest() : machine(host) {
        vpc::setCurrentMachine(&machine);
        dir = testsupport::FreshTestFolder("qvx-gfx");
        vpc::dos().mount('C', {dir}, "");
        tools::PrepareDisplay();
    }
    ~GfxTest() override { vpc::setCurrentMachine(nullptr); }

    std::string path(const std::string &name) const { return (dir / name).string(); }
    static std::string dosPath(const std::string &name) { return "C:\\" + name; }

    void SavePng(const std::string &name, const tools::RgbImage &img) {
        std::string err;
        ASSERT_TRUE(tools::WritePngRgb(path(name), img, err)) << err;
    }

    // Runs qvxtool's command with the given arguments; file names are taken in the scratch folder.
    static int Tool(int (*cmd)(int, char **), std::vector<std::string> args) {
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        return cmd(static_cast<int>(argv.size()), argv.data());
    }

    // What the screen shows for a picture colour: the IFF colour scaled to the
    // 6-bit colour table as the reader scales it, then to 8 bits by the DAC.
    static std::uint32_t Shown(std::uint32_t c) {
        auto comp = [](std::uint32_t v) -> std::uint32_t {
            std::uint8_t six = static_cast<std::uint8_t>((v & 0xFF) >> 2);
            if (!six) six = 3;
            return vpc::dacTo8(six);
        };
        return comp(c >> 16) << 16 | comp(c >> 8) << 8 | comp(c);
    }

    vpc::HeadlessHost host;
    vpc::Machine machine;
    std::filesystem::path dir;
};

// A GfxTest that sets the player's current shot and views: they let go of
// them when it ends, as the memory they lived in goes.
class PlayerViewTest : public GfxTest {
  protected:
    ~PlayerViewTest() override {
        TheShotState().CurrentShot = nullptr;
        TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
    }
};
