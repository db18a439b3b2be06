// SPDX-License-Identifier: GPL-3.0-or-later
// Both readers of TORVA.CFG over arbitrary bytes.
#include "common/config.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    volatile unsigned sink = 0;

    std::FILE *f = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
    if (!f) return 0;
    Config c{};
    ScanPlayerConfig(f, &c);
    std::fclose(f);
    sink = sink + static_cast<unsigned>(c.Processor + c.Clone + c.d_irq + std::strlen(c.d_name) +
                                        std::strlen(c.m_name) + std::strlen(c.Bus));

    f = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
    if (!f) return 0;
    CfgSettings s{};
    ScanInstallerConfig(f, &s);
    std::fclose(f);
    sink =
        sink + static_cast<unsigned>(s.processor + s.clone + s.midiKind + std::strlen(s.digiName) +
                                     std::strlen(s.midiName) + std::strlen(s.processorClass) +
                                     std::strlen(s.videoAdapter));
    return 0;
}
