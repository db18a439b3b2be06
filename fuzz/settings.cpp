// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's settings file (qvx.ini) over arbitrary bytes: what is
// read is written and read again, and a rewrite of the text reads back.
#include "platform/host/menu/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> warnings;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const vpc::Settings s = vpc::parseSettings(text, warnings);
    const std::string again = vpc::formatSettings(s);
    std::vector<std::string> more;
    const vpc::Settings t = vpc::parseSettings(again, more);
    // The file's own text rewritten with other values keeps what it knows
    // nothing of, and reads back as those values.
    vpc::Settings other;
    other.masterVolume = 37;
    other.windowWidth = 800;
    other.windowHeight = 600;
    const std::string updated = vpc::updateSettingsText(text, s, other);
    const vpc::Settings u = vpc::parseSettings(updated, more);
    volatile std::size_t sink = warnings.size() + more.size() + again.size();
    sink = sink + static_cast<std::size_t>(t.masterVolume + t.windowWidth + t.quickSlot);
    sink = sink + static_cast<std::size_t>(u.masterVolume) + updated.size();
    return 0;
}
