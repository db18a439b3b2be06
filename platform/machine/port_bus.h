// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O port bus: devices claim port ranges; IN and OUT reach them.
// An unclaimed port reads as 0xFF and ignores writes, as on an ISA bus.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vpc {

class PortBus {
  public:
    using Reader = std::function<std::uint8_t(std::uint16_t port)>;
    using Writer = std::function<void(std::uint16_t port, std::uint8_t value)>;

    void map(std::uint16_t first, std::uint16_t last, Reader r, Writer w);
    // Also tells `w` of every OUT to these ports, after the device mapped there
    // (a second device on a shared port: the PC speaker on port 61h).
    void watch(std::uint16_t first, std::uint16_t last, Writer w);

    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    // 16-bit OUT as the VGA's index/data pairs use it: low byte to port, high to port+1.
    void outw(std::uint16_t port, std::uint16_t value);

  private:
    struct Range {
        std::uint16_t first, last;
        Reader r;
        Writer w;
    };
    const Range *find(std::uint16_t port) const;
    std::vector<Range> ranges_;
    std::vector<Range> watchers_;
};

}  // namespace vpc
