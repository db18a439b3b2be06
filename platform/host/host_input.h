// SPDX-License-Identifier: GPL-3.0-or-later
// Input from a real host (the desktop window) into the virtual PC's devices.
#pragma once

#include <cstdint>

namespace vpc {

class Machine;

// A key of the PC keyboard: its set-1 make code, and whether the keyboard
// sends the 0xE0 prefix before it (the grey keys, right Ctrl and Alt).
struct PcKey {
    std::uint8_t code = 0;
    bool extended = false;
    bool operator==(const PcKey &) const = default;
};

void hostKey(Machine &m, PcKey key, bool down);
// Releases every key the host pressed (focus lost).
void hostReleaseAllKeys(Machine &m);
// Position in the mouse driver's coordinate space, as a fraction of the picture.
void hostMouseMove(Machine &m, double fx, double fy);
void hostMouseButton(Machine &m, int button /*0 left, 1 right, 2 middle*/, bool down);
// Game port: stick in -100..100 per axis, two buttons; connected or not.
void hostStick(Machine &m, int x, int y);
void hostStickButtons(Machine &m, bool a, bool b);
void hostStickConnected(Machine &m, bool connected);

}  // namespace vpc
