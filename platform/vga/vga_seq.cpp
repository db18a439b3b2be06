// SPDX-License-Identifier: GPL-3.0-or-later
// Sequencer, ports 0x3C4 (index) and 0x3C5 (data).
//   0 reset, 1 clocking mode (bit 0: 8-dot characters, bit 3: dot clock / 2),
//   2 map mask (planes a CPU write reaches), 3 character map select,
//   4 memory mode (bit 2: odd/even off, bit 3: chain-4).
#include "platform/vga/vga.h"

namespace vpc {

void Vga::writeSeq(std::uint8_t idx, std::uint8_t v) {
    if (idx > kSeqMemoryMode) return;
    seq_[idx] = v;
    if (idx == kSeqMapMask || idx == kSeqMemoryMode) updateWritePath();
    if (idx != kSeqMapMask) invalidate();
}

}  // namespace vpc
