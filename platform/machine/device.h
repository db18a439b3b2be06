// Base of every device model attached to the virtual PC.
#pragma once

namespace vpc {

class Machine;

class Device {
  public:
    virtual ~Device() = default;
};

// The holder of a plain record kept on the machine (Machine::record).
template <class T>
struct Held : Device {
    explicit Held(Machine &) {}
    T value{};
};

}  // namespace vpc
