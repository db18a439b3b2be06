// Base of every device model attached to the virtual PC.
#pragma once

namespace vpc {

class Machine;

class Device {
  public:
    virtual ~Device() = default;
};

}  // namespace vpc
