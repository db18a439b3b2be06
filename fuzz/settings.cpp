// The desktop host's settings file (qvx.ini) over arbitrary bytes: what is
// read is written and read again.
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
    volatile std::size_t sink = warnings.size() + more.size() + again.size();
    sink = sink + static_cast<std::size_t>(t.masterVolume + t.windowWidth + t.quickSlot);
    return 0;
}
