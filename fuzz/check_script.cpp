// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's walk over compiled score scripts, on arbitrary bytes.
#include <cstdint>

#include "tools/check/script_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    check::ScriptUse u = check::ScanScript(data, size);
    volatile std::size_t sink = u.reads.size() + u.writes.size() + u.literals.size();
    for (const std::string &t : u.gotoTargets) sink = sink + t.size();
    for (const std::string &v : u.gotoVariables) sink = sink + v.size();
    sink = sink + (u.truncated ? 1 : 0) + (u.drawsGames ? 2 : 0);
    return 0;
}
