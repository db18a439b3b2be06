// SPDX-License-Identifier: GPL-3.0-or-later
// Base of every device model attached to the virtual PC.
#pragma once

namespace vpc {

class Machine;

class Device {
  public:
    virtual ~Device() = default;
    // Whether the device has work under way that will still change what the
    // user sees or hears without the program doing anything more (the VGA: a
    // picture the next scan-out hands over). A run that stops because no more
    // input will come lets this finish first.
    virtual bool settling() const { return false; }
};

// The holder of a plain record kept on the machine (Machine::record).
template <class T>
struct Held : Device {
    explicit Held(Machine &) {}
    T value{};
};

}  // namespace vpc
