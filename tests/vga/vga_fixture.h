// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with a headless host and its VGA, current for the test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/vga_bios.h"

// Records every frame the card hands to the host.
class RecordingHost : public vpc::HeadlessHost {
  public:
    void presentFrame(vpc::Machine &m, const vpc::FrameView &f) override {
        frames.push_back({m.now(), f.width, f.height, {f.pixels.begin(), f.pixels.end()}});
    }
    struct Frame {
        vpc::Nanos at;
        int width, height;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<Frame> frames;
};

class VgaTest : public ::testing::Test {
  protected:
    explicit VgaTest(vpc::MachineProfile profile = {}) : machine(host, profile) {
        vpc::setCurrentMachine(&machine);
        machine.device<vpc::Vga>();
    }
    ~VgaTest() override { vpc::setCurrentMachine(nullptr); }

    vpc::Vga &vga() { return vpc::vga(); }
    void seq(std::uint8_t i, std::uint8_t v) {
        vpc::outpw(0x3C4, static_cast<std::uint16_t>(v << 8 | i));
    }
    void gfx(std::uint8_t i, std::uint8_t v) {
        vpc::outpw(0x3CE, static_cast<std::uint16_t>(v << 8 | i));
    }
    void crtc(std::uint8_t i, std::uint8_t v) {
        vpc::outpw(0x3D4, static_cast<std::uint16_t>(v << 8 | i));
    }
    void dac(std::uint8_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        vpc::outp(0x3C8, i);
        vpc::outp(0x3C9, r);
        vpc::outp(0x3C9, g);
        vpc::outp(0x3C9, b);
    }
    // Runs virtual time up to just after the next retrace has begun.
    void nextRetrace() {
        while (vga().inRetrace()) machine.idle();
        while (!vga().inRetrace()) machine.idle();
    }
    // Through the next retrace and the blank after it, to where the beam
    // starts the picture and the frame is handed to the host.
    void nextPicture() {
        nextRetrace();
        machine.advance(vpc::kPictureStart);
    }
    // Mode 0x13 unchained, as the player's 256-colour layouts use it.
    void unchained13() {
        vpc::biosSetVideoMode(0x13);
        seq(0x04, 0x06);
        seq(0x02, 0x0F);
        crtc(0x14, 0x00);
        crtc(0x17, 0xE3);
    }

    RecordingHost host;
    vpc::Machine machine;
};
