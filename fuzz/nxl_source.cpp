// SPDX-License-Identifier: GPL-3.0-or-later
// The NXL source parser and encoder over arbitrary text (statements that name
// files find none, so only the file-free ones are encoded).
#include "tools/nxl/nxl_source.h"

#include <cstdint>
#include <string>
#include <vector>

#include "tools/nxl/nxl_encode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    nxltool::Source src;
    std::uint64_t sink = 0;
    if (nxltool::parseSource(text, "fuzz", src).empty()) {
        std::vector<std::uint8_t> out;
        std::string e = nxltool::encodeSource(src, "fuzz", "/nonexistent-qvx-fuzz", out);
        sink += e.size();
        for (std::uint8_t b : out) sink = sink * 131 + b;
    }
    volatile std::uint64_t keep = sink;
    (void)keep;
    return 0;
}
