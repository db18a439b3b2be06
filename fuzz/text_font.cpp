// SPDX-License-Identifier: GPL-3.0-or-later
// The installer font drawn as text (qvxtool font encode FONT.txt) on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/installer/installer_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::uint8_t> font;
    std::string error;
    const bool ok = qvxtool::parseTextFont(
        std::string_view(reinterpret_cast<const char *>(data), size), "fuzz", font, error);
    std::size_t ink = 0;
    for (std::uint8_t p : font) ink += p;
    volatile std::size_t sink = ok ? ink : error.size();
    (void)sink;
    return 0;
}
