// SPDX-License-Identifier: GPL-3.0-or-later
// The XMS driver: extended-memory blocks with handles, within the machine
// profile's total, and the move function between them and conventional
// memory (handle 0: a real-mode segment:offset into the first megabyte).
//
// Results are the driver's error byte: 0 for success, else one of the codes
// below, as BL holds them after a failed call.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/machine/device.h"

namespace vpc {

class Machine;

namespace xmserr {
inline constexpr std::uint8_t kOk = 0;
inline constexpr std::uint8_t kNotImplemented = 0x80;
inline constexpr std::uint8_t kOutOfMemory = 0xA0;
inline constexpr std::uint8_t kOutOfHandles = 0xA1;
inline constexpr std::uint8_t kInvalidHandle = 0xA2;
inline constexpr std::uint8_t kInvalidSourceHandle = 0xA3;
inline constexpr std::uint8_t kInvalidSourceOffset = 0xA4;
inline constexpr std::uint8_t kInvalidDestHandle = 0xA5;
inline constexpr std::uint8_t kInvalidDestOffset = 0xA6;
inline constexpr std::uint8_t kInvalidLength = 0xA7;
}  // namespace xmserr

inline constexpr int kXmsHandles = 32;  // the driver's handle table

// The move block of function 0Bh. For handle 0 an offset is segment:offset
// (segment in the high word).
struct XmsMove {
    std::uint32_t length = 0;  // bytes, even
    std::uint16_t sourceHandle = 0;
    std::uint32_t sourceOffset = 0;
    std::uint16_t destHandle = 0;
    std::uint32_t destOffset = 0;
};

class Xms : public Device {
  public:
    explicit Xms(Machine &m);

    bool present() const;           // INT 2Fh 4300h answers 80h
    std::uint16_t version() const;  // BCD, major in the high byte
    std::uint16_t revision() const;
    bool hmaExists() const { return true; }
    // Function 08h: largest free block and total free, KB.
    std::uint8_t query(std::uint16_t &largestKB, std::uint16_t &totalKB) const;
    std::uint8_t allocate(std::uint16_t kb, std::uint16_t &handle);  // 09h
    std::uint8_t release(std::uint16_t handle);                      // 0Ah
    std::uint8_t move(const XmsMove &m);                             // 0Bh

    // For tests and tools: a block's bytes (null for an unknown handle).
    std::vector<std::uint8_t> *block(std::uint16_t handle);
    std::uint32_t freeKB() const;
    int handlesInUse() const { return static_cast<int>(blocks_.size()); }
    // Fault injection: allocation number `k` (counting from 1 from now) fails
    // as if extended memory ran out.
    void failAllocationNumber(int k) { failAt_ = k; }
    bool failurePending() const { return failAt_ > 0; }

  private:
    std::uint8_t *locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                         bool source);

    Machine &machine_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
    std::uint32_t usedKB_ = 0;
    std::uint8_t lastError_ = 0;
    int failAt_ = 0;
};

Xms &xms();

}  // namespace vpc
