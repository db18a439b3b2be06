// SPDX-License-Identifier: GPL-3.0-or-later
// A read cursor over a file's bytes: fields taken in order, big-endian unless
// named otherwise. A read past the end gives zero (or an empty span), leaves
// the cursor at the end and marks it failed, so a parser reads a whole record
// and checks once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vpc {

class ByteCursor {
  public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::uint8_t> data, std::size_t at = 0)
        : data_(data), at_(at <= data.size() ? at : data.size()), failed_(at > data.size()) {}
    ByteCursor(const std::uint8_t *data, std::size_t size)
        : ByteCursor(std::span<const std::uint8_t>(data, size)) {}

    std::uint8_t u8() {
        const auto b = bytes(1);
        return b.empty() ? 0 : b[0];
    }
    std::uint16_t be16() {
        const auto b = bytes(2);
        return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    }
    std::uint32_t be24() {
        const auto b = bytes(3);
        return b.empty() ? 0 : std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
    }
    std::uint32_t be32() {
        const auto b = bytes(4);
        return b.empty() ? 0
                         : std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                               std::uint32_t{b[2]} << 8 | b[3];
    }
    std::uint16_t le16() {
        const auto b = bytes(2);
        return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t le32() {
        const auto b = bytes(4);
        return b.empty() ? 0
                         : b[0] | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                               std::uint32_t{b[3]} << 24;
    }
    // The next n bytes; empty (and the cursor failed, at the end) when fewer are left.
    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (n > remaining()) {
            at_ = data_.size();
            failed_ = true;
            return {};
        }
        const auto b = data_.subspan(at_, n);
        at_ += n;
        return b;
    }
    void skip(std::size_t n) { bytes(n); }

    std::size_t pos() const { return at_; }
    std::size_t size() const { return data_.size(); }
    std::size_t remaining() const { return data_.size() - at_; }
    bool atEnd() const { return at_ == data_.size(); }
    // False once a read ran past the end.
    bool ok() const { return !failed_; }
    std::span<const std::uint8_t> data() const { return data_; }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace vpc
