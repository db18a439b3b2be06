// SPDX-License-Identifier: GPL-3.0-or-later
// Cursor-box bars on the screen.
#include "player/events/cursor_bar.h"

#include <algorithm>
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/graphics/graphics.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/vga_ports.h"

namespace {

constexpr int kSpaceW = 320, kSpaceH = 200;  // the pointer's space
constexpr int kWriteMode2 = 0x02;

// The 640-pixel 16-colour layouts (80-byte rows, one bit a pixel in each plane).
bool WidePlanar(const ViewMode &m) {
    return m.physX == 2 * kSpaceW && m.physPixBits == 4;
}

}  // namespace

void VGARectPlanar(int x, unsigned rowaddr, int w, int h, int col, int rowBytes) {
    if (w <= 0 || h <= 0) return;
    std::uint8_t mode = GfxIn(kGfxModeReg);
    GfxOut(kGfxModeReg, (mode & 0xFC) | kWriteMode2);
    SeqOut(kMapMask, 0x0F);
    const int last = x + w - 1;
    for (int r = 0; r < h; ++r) {
        unsigned row = rowaddr + static_cast<unsigned>(rowBytes * r);
        for (int b = x / 8; b <= last / 8; ++b) {
            // The pixels of this byte inside x..last, most significant bit leftmost.
            int from = std::max(x, 8 * b) - 8 * b, to = std::min(last, 8 * b + 7) - 8 * b;
            auto mask = static_cast<std::uint8_t>((0xFF >> from) & (0xFF << (7 - to)));
            unsigned a = (row + static_cast<unsigned>(b)) & 0xFFFF;
            GfxOut(kBitMask, mask);
            vpc::vga().readMem(a);  // loads the latches, which keep the unmasked pixels
            vpc::vga().writeMem(a, static_cast<std::uint8_t>(col));
        }
    }
    GfxOut(kBitMask, 0xFF);
    GfxOut(kGfxModeReg, mode);
}

int FillCursorBar(ViewPtr view, int x1, int y1, int x2, int y2, int colour, int page) {
    // Clipped to the space, so a hot spot reaching past the screen never draws
    // into the next row, the other page or round the end of the video window.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kSpaceW - 1);
    y2 = std::min(y2, kSpaceH - 1);
    if (x2 < x1 || y2 < y1) return 0;
    const ViewMode &m = HardwareView(view->ViewMode & (kMaxHWViews - 1));
    if (m.action.frect || !WidePlanar(m))
        return ViewHWFillRect(view, x1, y1, x2 - x1 + 1, y2 - y1 + 1, colour, page);

    // Keep the pointer intact when it is drawn on this page, as the dispatchers do.
    bool guard = view->PtrInView && page == view->CurBuf;
    if (guard) ViewHWURest(view, view->PtrX, view->PtrY);
    int sy = m.physY / kSpaceH;
    unsigned rowaddr = static_cast<unsigned>(page) * m.sizbuf + kRowBytes * sy * y1;
    VGARectPlanar(2 * x1, rowaddr, 2 * (x2 - x1 + 1), sy * (y2 - y1 + 1), colour);
    if (guard) {
        ViewHWUSave(view, view->PtrX, view->PtrY);
        ViewHWCrsr(view, view->PtrX, view->PtrY);
    }
    return 0;
}
