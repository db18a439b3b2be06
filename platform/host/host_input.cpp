#include "platform/host/host_input.h"

#include <set>

#include "platform/machine/machine.h"

namespace vpc {
namespace {
std::set<std::pair<int, bool>> g_down;  // keys held by the host, to release on focus loss
}

void hostKey(Machine &, PcKey key, bool down) {
    if (down)
        g_down.insert({key.code, key.extended});
    else
        g_down.erase({key.code, key.extended});
}

void hostReleaseAllKeys(Machine &m) {
    auto held = g_down;
    for (auto [code, ext] : held) hostKey(m, PcKey{static_cast<std::uint8_t>(code), ext}, false);
}

void hostMouseMove(Machine &, double, double) {}
void hostMouseButton(Machine &, int, bool) {}
void hostStick(Machine &, int, int) {}
void hostStickButtons(Machine &, bool, bool) {}
void hostStickConnected(Machine &, bool) {}

}  // namespace vpc
