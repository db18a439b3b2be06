// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/port_bus.h"

namespace vpc {

void PortBus::map(std::uint16_t first, std::uint16_t last, Reader r, Writer w) {
    ranges_.push_back({first, last, std::move(r), std::move(w)});
}

const PortBus::Range *PortBus::find(std::uint16_t port) const {
    // Later mappings win, so a test can put a probe over a device.
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (port >= it->first && port <= it->last) return &*it;
    return nullptr;
}

std::uint8_t PortBus::in(std::uint16_t port) {
    const Range *r = find(port);
    return r && r->r ? r->r(port) : 0xFF;
}

void PortBus::watch(std::uint16_t first, std::uint16_t last, Writer w) {
    watchers_.push_back({first, last, nullptr, std::move(w)});
}

void PortBus::out(std::uint16_t port, std::uint8_t value) {
    const Range *r = find(port);
    if (r && r->w) r->w(port, value);
    for (const Range &w : watchers_)
        if (port >= w.first && port <= w.last) w.w(port, value);
}

void PortBus::outw(std::uint16_t port, std::uint16_t value) {
    out(port, static_cast<std::uint8_t>(value & 0xFF));
    out(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace vpc
