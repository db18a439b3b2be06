// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS teletype of the text screen: what the program writes to standard
// output appears in mode 3 (CR, LF as CR LF, BS, tab stops every 8 columns, BEL
// silent, scrolling at the bottom). In graphics modes the text only goes to
// the console, so it never disturbs a picture.
#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace vpc {
namespace {
constexpr std::uint32_t kBdaColumns = 0x44A;
constexpr std::uint32_t kBdaPageOffset = 0x44E;
constexpr std::uint32_t kBdaCursorPos = 0x450;
constexpr std::uint32_t kBdaRows = 0x484;
constexpr std::uint8_t kBlankAttr = 0x07;
}  // namespace

int Vga::cursorColumn() const {
    return machine_.memory().linear(kBdaCursorPos)[0];
}
int Vga::cursorRow() const {
    return machine_.memory().linear(kBdaCursorPos)[1];
}

std::uint8_t Vga::textChar(int col, int row) const {
    MemoryArena &mem = machine_.memory();
    const int cols = mem.linear(kBdaColumns)[0];
    const std::uint32_t base = mem.linear(kBdaPageOffset)[0] | (mem.linear(kBdaPageOffset)[1] << 8);
    return planeByte(0, base + 2 * (row * cols + col));
}

std::uint8_t Vga::textAttr(int col, int row) const {
    MemoryArena &mem = machine_.memory();
    const int cols = mem.linear(kBdaColumns)[0];
    const std::uint32_t base = mem.linear(kBdaPageOffset)[0] | (mem.linear(kBdaPageOffset)[1] << 8);
    return planeByte(1, base + 2 * (row * cols + col));
}

void Vga::teletype(std::string_view text) {
    if (!textMode()) return;
    MemoryArena &mem = machine_.memory();
    const int cols = std::max<int>(1, mem.linear(kBdaColumns)[0]);
    const int rows = mem.linear(kBdaRows)[0] + 1;
    const std::uint32_t base = mem.linear(kBdaPageOffset)[0] | (mem.linear(kBdaPageOffset)[1] << 8);
    int col = std::min(cursorColumn(), cols - 1);
    int row = std::min(cursorRow(), rows - 1);
    auto cell = [&](int c, int r) {
        return (base + 2 * static_cast<std::uint32_t>(r * cols + c)) & 0xFFFF;
    };
    auto put = [&](int c, int r, std::uint8_t ch) {
        mem_[cell(c, r)] = (mem_[cell(c, r)] & ~0xFFu) | ch;
    };
    auto newLine = [&] {
        if (++row < rows) return;
        row = rows - 1;
        // Scroll up one line; the new bottom line is blank light grey.
        for (int r = 1; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const std::uint32_t from = mem_[cell(c, r)];
                std::uint32_t &to = mem_[cell(c, r - 1)];
                to = (to & 0xFFFF0000u) | (from & 0xFFFF);
            }
        for (int c = 0; c < cols; ++c)
            mem_[cell(c, row)] = (mem_[cell(c, row)] & 0xFFFF0000u) | (kBlankAttr << 8) | 0x20;
    };
    for (char raw : text) {
        const std::uint8_t ch = static_cast<std::uint8_t>(raw);
        switch (ch) {
            case '\r':
                col = 0;
                break;
            case '\n':
                // The C library's text-mode output turns LF into CR LF.
                col = 0;
                newLine();
                break;
            case '\b':
                if (col > 0) --col;
                break;
            case '\a':
                break;
            case '\t':
                do {
                    put(col, row, ' ');
                    if (++col == cols) {
                        col = 0;
                        newLine();
                        break;
                    }
                } while (col % 8);
                break;
            default:
                put(col, row, ch);
                if (++col == cols) {
                    col = 0;
                    newLine();
                }
                break;
        }
    }
    mem.linear(kBdaCursorPos)[0] = static_cast<std::uint8_t>(col);
    mem.linear(kBdaCursorPos)[1] = static_cast<std::uint8_t>(row);
    const std::uint32_t cursor = base / 2 + row * cols + col;
    crtc_[kCrtcCursorHigh] = static_cast<std::uint8_t>(cursor >> 8);
    crtc_[kCrtcCursorLow] = static_cast<std::uint8_t>(cursor);
    invalidate();
}

}  // namespace vpc
