// SPDX-License-Identifier: GPL-3.0-or-later
// Copies between conventional memory and a view's XMS block (XMS function 0Bh).
#pragma once

#include <cstdint>

// Both return the XMS result: 1 on success, the driver's error code otherwise.
int ConvToXms(const std::uint8_t *src, std::uint16_t handle, std::uint32_t offset,
              std::uint32_t len);
int XmsToConv(std::uint16_t handle, std::uint32_t offset, std::uint8_t *dst, std::uint32_t len);
