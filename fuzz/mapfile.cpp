// SPDX-License-Identifier: GPL-3.0-or-later
// The map-file reader over arbitrary bytes, then look-ups through the map.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/services/localise.h"
#include "player/services/private/localise_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The localisation keeps its state on the running machine.
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    std::vector<char> text(data, data + size);
    ResetLocalisation();
    int rc = ParseMapFile(text.data(), text.size());
    volatile unsigned sink = static_cast<unsigned>(rc);
    for (int i = 0; i < kMapEntries && TheLocalisation().MapFromName[i]; ++i) {
        sink = sink + static_cast<unsigned>(std::strlen(TheLocalisation().MapFromName[i]) +
                                            std::strlen(TheLocalisation().MapToName[i]));
        if (const char *to = LocaliseFN(TheLocalisation().MapFromName[i]))
            sink = sink + static_cast<unsigned>(std::strlen(to));
    }
    // The same bytes as a name to localise and an alias to define.
    std::string name(reinterpret_cast<const char *>(data), size);
    name = name.substr(0, name.find('\0'));
    AddPathAlias(name.c_str());
    sink = sink + static_cast<unsigned>(std::strlen(LocaliseFN(name.c_str())));
    ResetLocalisation();
    return 0;
}
