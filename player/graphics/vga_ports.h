// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA register blocks as the drawing routines program them: an index and
// its value in one word to the sequencer, graphics controller or CRT controller.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/vga/vga_regs.h"

// The card's ports and indices (platform/vga/vga_regs.h) by the names the drawing uses.
inline constexpr std::uint16_t kSeq = vpc::kPortSeqIndex;
inline constexpr std::uint16_t kGfx = vpc::kPortGfxIndex;
inline constexpr std::uint16_t kCrtc = vpc::kPortCrtcIndex;
inline constexpr int kMapMask = vpc::kSeqMapMask, kMemoryMode = vpc::kSeqMemoryMode;
inline constexpr int kGfxModeReg = vpc::kGfxMode, kBitMask = vpc::kGfxBitMask;

inline void SeqOut(int idx, int v) {
    vpc::outpw(kSeq, static_cast<std::uint16_t>(idx | v << 8));
}
inline void GfxOut(int idx, int v) {
    vpc::outpw(kGfx, static_cast<std::uint16_t>(idx | v << 8));
}
inline void CrtcOut(int idx, int v) {
    vpc::outpw(kCrtc, static_cast<std::uint16_t>(idx | v << 8));
}
inline std::uint8_t GfxIn(int idx) {
    vpc::outp(kGfx, static_cast<std::uint8_t>(idx));
    return vpc::inp(kGfx + 1);
}
