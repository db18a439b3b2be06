// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the shot source compiler, and the dumper on what it compiles: a
// dump must compile back to the same bytes.
#include "tools/shot/shot_source.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::uint8_t> first, second;
    std::string error, dump;
    const auto lines = qvxtool::ShotSourceLines(text);
    for (const auto &event : lines)
        if (event.empty()) std::abort();
    if (!qvxtool::CompileShotSource("fuzz.txt", text, first, error)) return 0;
    if (!qvxtool::DumpShot(first.data(), first.size(), dump, error)) return 0;
    if (!qvxtool::CompileShotSource("dump.txt", dump, second, error) || first != second)
        std::abort();
    return 0;
}
