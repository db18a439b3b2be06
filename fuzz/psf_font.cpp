// SPDX-License-Identifier: GPL-3.0-or-later
// The console font reader and the code page 437 glyph builder on any bytes.
#include "platform/vga/psf_font.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/vga/vga_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<vpc::PsfFont> fonts(1);
    std::string error;
    if (!vpc::parsePsf(std::span<const std::uint8_t>(data, size), fonts[0], error)) return 0;
    std::vector<std::uint8_t> glyphs(256 * 16);
    volatile int found = vpc::buildCp437Glyphs(fonts, 16, glyphs);
    volatile std::uint8_t sink = glyphs[0x41 * 16 + 5];
    (void)found;
    (void)sink;
    return 0;
}
