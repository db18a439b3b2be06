// SPDX-License-Identifier: GPL-3.0-or-later
// The stream engine's access to the VGA: map mask, writes into the 0xA000
// window (offsets wrap at 64 KB as a 16-bit pointer does), latched copies,
// the CRTC start address and the DAC.
#pragma once

#include <cstdint>

// The ports and indices are the card's (platform/vga/vga_regs.h).
inline constexpr std::uint8_t kAllPlanes = 0x0F;

// Binds the calls below to the current machine's card; done when a stream starts.
void XLVidAttach();
void XLVidMapMask(std::uint8_t mask);
void XLVidWrite(std::uint16_t dst, const std::uint8_t *src, std::uint32_t n);
// Writes n bytes that start at ring offset src, wrapping in the ring too.
void XLVidWriteRing(std::uint16_t dst, std::uint16_t src, std::uint32_t n);
// One line's planes 0..planes-1 (at most four), n bytes each from the ring
// offsets src[p]: the same writes as map mask 1 << p and XLVidWriteRing for
// each plane in turn. The map mask is left to the caller.
void XLVidWritePlanesRing(std::uint16_t dst, const std::uint16_t *src, int planes, std::uint32_t n);
void XLVidFill(std::uint16_t dst, std::uint32_t n, std::uint8_t v);
// Copies n bytes of all four planes from src to dst through the latches (write mode 1).
void XLVidLatchCopy(std::uint16_t dst, std::uint16_t src, std::uint32_t n);
void XLVidStart(std::uint16_t address);
