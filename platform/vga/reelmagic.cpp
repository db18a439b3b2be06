// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vga/reelmagic.h"

#include "platform/machine/device.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {
// Driver state that lives as long as the machine.
struct ReelMagicDriver : Device {
    explicit ReelMagicDriver(Machine &) {}
    int notifications = 0;
};
}  // namespace

bool reelMagicPresent() {
    return pc().profile().mpegCard;
}

std::uint16_t reelMagicMultiplex(std::uint16_t ax, std::uint16_t bx) {
    if (!reelMagicPresent()) return ax;
    const MachineProfile &p = pc().profile();
    if (ax == 0x9800 && bx == 0x0000) return kReelMagicSignature;
    if (ax == 0x9800 && bx == 0x001E) return p.mpegPaletteFix ? 0x0001 : 0x0000;
    if (ax == 0x9804) {
        ++pc().device<ReelMagicDriver>().notifications;
        return ax;
    }
    return ax;
}

int reelMagicPaletteNotifications() {
    ReelMagicDriver *d = pc().findDevice<ReelMagicDriver>();
    return d ? d->notifications : 0;
}

}  // namespace vpc
