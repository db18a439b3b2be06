// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/graphics/xms_io.h"

#include "player/services/services.h"

int ConvToXms(const std::uint8_t *src, std::uint16_t handle, std::uint32_t offset,
              std::uint32_t len) {
    XMS_Transfer t{};
    t.transfer_size = len;
    t.source_handle = 0;
    t.source_offset = RealAddress(src);
    t.destination_handle = handle;
    t.destination_offset.long_offset = offset;
    return XMS_Move(&t);
}

int XmsToConv(std::uint16_t handle, std::uint32_t offset, std::uint8_t *dst, std::uint32_t len) {
    XMS_Transfer t{};
    t.transfer_size = len;
    t.source_handle = handle;
    t.source_offset.long_offset = offset;
    t.destination_handle = 0;
    t.destination_offset = RealAddress(dst);
    return XMS_Move(&t);
}
