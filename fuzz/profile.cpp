// SPDX-License-Identifier: GPL-3.0-or-later
// The machine-profile reader over arbitrary bytes.
#include "platform/machine/profile.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    vpc::MachineProfile p;
    std::string error;
    bool ok = vpc::parseMachineProfile(std::string_view(reinterpret_cast<const char *>(data), size),
                                       "fuzz.ini", p, error);
    volatile unsigned sink = static_cast<unsigned>(ok) + p.conventionalKB + p.xmsTotalKB +
                             p.xmsVersion + p.dosMajor + static_cast<unsigned>(error.size());
    (void)sink;
    return 0;
}
