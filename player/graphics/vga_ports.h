// The VGA register blocks as the drawing routines program them: an index and
// its value in one word to the sequencer, graphics controller or CRT controller.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

inline constexpr std::uint16_t kSeq = 0x3C4;
inline constexpr std::uint16_t kGfx = 0x3CE;
inline constexpr std::uint16_t kCrtc = 0x3D4;
inline constexpr int kMapMask = 0x02, kMemoryMode = 0x04;  // sequencer
inline constexpr int kGfxModeReg = 0x05, kBitMask = 0x08;  // graphics controller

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
