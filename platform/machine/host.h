// SPDX-License-Identifier: GPL-3.0-or-later
// The one door from the virtual PC to the real machine.
//
// The headless host runs virtual time as fast as the CPU allows and is fed by
// a script; the SDL host keeps virtual time in step with the wall clock.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine/time.h"

namespace vpc {

class Machine;

// One scanned-out picture, 0xRRGGBB per pixel, row by row.
struct FrameView {
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> pixels;
};

class Host {
  public:
    virtual ~Host() = default;

    // True when virtual time must follow the wall clock.
    virtual bool realTime() const = 0;

    // Machine::idle found nothing due before virtual time `next`. A real-time
    // host sleeps until the wall clock reaches it (pumping input meanwhile) and
    // may return earlier when input arrived; a headless host returns at once.
    virtual void waitUntil(Machine &m, Nanos next) = 0;

    // Delivers input that is due to the machine's devices. Called at each idle.
    virtual void pump(Machine &m) = 0;

    // A new picture is on the screen (called at the retrace where it changed).
    virtual void presentFrame(Machine &, const FrameView &) {}

    // Text the program wrote to standard output.
    virtual void consoleText(std::string_view) {}

    // Whether input may still come: a person at the keyboard, or a script with
    // steps left. A headless program waiting for input stops when none may.
    virtual bool moreInputMayCome(Machine &) { return true; }

    // A joystick or game controller was there when the host started.
    virtual bool hasJoystick() const { return false; }

    // Mixed audio, interleaved stereo 16-bit at the mixer's rate, in virtual-time order.
    virtual void audio(Machine &, std::span<const std::int16_t>) {}

    // The program ended. A window keeps showing its last screen until the
    // user lets it go; a headless host returns at once.
    virtual void programEnded(Machine &) {}
};

}  // namespace vpc
