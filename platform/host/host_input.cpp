// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/host_input.h"

#include <cmath>
#include <set>

#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {
std::set<std::pair<int, bool>> g_down;  // keys held by the host, to release on focus loss

std::uint16_t buttonBit(int button) {
    return button == 0 ? kMouseLeft : button == 1 ? kMouseRight : kMouseMiddle;
}
}  // namespace

void hostKey(Machine &m, PcKey key, bool down) {
    ScanKey k{key.code, key.extended};
    auto &kbd = m.device<KeyboardController>();
    if (down) {
        g_down.insert({key.code, key.extended});
        kbd.pressKey(k);
    } else {
        g_down.erase({key.code, key.extended});
        kbd.releaseKey(k);
    }
}

void hostReleaseAllKeys(Machine &m) {
    auto held = g_down;
    for (auto [code, ext] : held) hostKey(m, PcKey{static_cast<std::uint8_t>(code), ext}, false);
}

// The window's picture spans the driver's whole range.
void hostMouseMove(Machine &m, double fx, double fy) {
    auto &drv = m.device<MouseDriver>();
    int x = drv.minX() + static_cast<int>(std::lround(fx * (drv.maxX() - drv.minX())));
    int y = drv.minY() + static_cast<int>(std::lround(fy * (drv.maxY() - drv.minY())));
    drv.moveTo(x, y);
}

void hostMouseButton(Machine &m, int button, bool down) {
    auto &drv = m.device<MouseDriver>();
    if (down)
        drv.press(buttonBit(button));
    else
        drv.release(buttonBit(button));
}

void hostStick(Machine &m, int x, int y) {
    m.device<GamePort>().setStick(x, y);
}
void hostStickButtons(Machine &m, bool a, bool b) {
    m.device<GamePort>().setButtons(a, b);
}
void hostStickConnected(Machine &m, bool connected) {
    // A profile that says whether a stick is there is not overruled by hot-plugging.
    if (m.profile().joystick == JoystickSetting::FromHost) m.device<GamePort>().connect(connected);
}

}  // namespace vpc
