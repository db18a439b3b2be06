// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xms/xms.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.h"

namespace vpc {

namespace {
constexpr std::uint32_t kBytesPerKB = 1024;
}

Xms::Xms(Machine &m) : machine_(m) {}

Xms &xms() {
    return pc().device<Xms>();
}

bool Xms::present() const {
    return machine_.profile().xmsPresent;
}
std::uint16_t Xms::version() const {
    return machine_.profile().xmsVersion;
}
std::uint16_t Xms::revision() const {
    return machine_.profile().xmsRevision;
}

std::uint32_t Xms::freeKB() const {
    std::uint32_t total = machine_.profile().xmsTotalKB;
    return total > usedKB_ ? total - usedKB_ : 0;
}

std::uint8_t Xms::query(std::uint16_t &largestKB, std::uint16_t &totalKB) const {
    // One pool without fragmentation: the largest block is all that is free.
    // The function reports 16-bit KB counts, so bigger pools show as 64 MB - 1 KB.
    std::uint32_t free = std::min<std::uint32_t>(freeKB(), 0xFFFF);
    largestKB = static_cast<std::uint16_t>(free);
    totalKB = static_cast<std::uint16_t>(free);
    return free ? xmserr::kOk : xmserr::kOutOfMemory;
}

std::uint8_t Xms::allocate(std::uint16_t kb, std::uint16_t &handle) {
    handle = 0;
    if (static_cast<int>(blocks_.size()) >= kXmsHandles) return xmserr::kOutOfHandles;
    if (failAt_ > 0 && --failAt_ == 0) return xmserr::kOutOfMemory;
    if (kb > freeKB()) return xmserr::kOutOfMemory;
    std::uint16_t h = 1;
    while (blocks_.count(h)) ++h;
    blocks_[h].assign(static_cast<std::size_t>(kb) * kBytesPerKB, 0);
    usedKB_ += kb;
    handle = h;
    return xmserr::kOk;
}

std::uint8_t Xms::release(std::uint16_t handle) {
    auto it = blocks_.find(handle);
    if (handle == 0 || it == blocks_.end()) return xmserr::kInvalidHandle;
    usedKB_ -= static_cast<std::uint32_t>(it->second.size() / kBytesPerKB);
    blocks_.erase(it);
    return xmserr::kOk;
}

std::vector<std::uint8_t> *Xms::block(std::uint16_t handle) {
    auto it = blocks_.find(handle);
    return it == blocks_.end() ? nullptr : &it->second;
}

std::uint8_t *Xms::locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                          bool source) {
    if (handle == 0) {
        std::uint32_t linear = ((offset >> 16) << 4) + (offset & 0xFFFF);
        std::uint8_t *p = machine_.memory().base() + linear;
        if (!machine_.memory().contains(p, length)) return nullptr;
        return p;
    }
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) {
        lastError_ = source ? xmserr::kInvalidSourceHandle : xmserr::kInvalidDestHandle;
        return nullptr;
    }
    if (offset > it->second.size() || length > it->second.size() - offset) return nullptr;
    return it->second.data() + offset;
}

std::uint8_t Xms::move(const XmsMove &m) {
    if (m.length & 1) return xmserr::kInvalidLength;
    lastError_ = 0;
    std::uint8_t *src = locate(m.sourceHandle, m.sourceOffset, m.length, true);
    if (!src) return lastError_ ? lastError_ : xmserr::kInvalidSourceOffset;
    std::uint8_t *dst = locate(m.destHandle, m.destOffset, m.length, false);
    if (!dst) return lastError_ ? lastError_ : xmserr::kInvalidDestOffset;
    if (m.length) std::memmove(dst, src, m.length);
    return xmserr::kOk;
}

}  // namespace vpc
