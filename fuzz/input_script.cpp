// SPDX-License-Identifier: GPL-3.0-or-later
// The input script parser over arbitrary text; what parses is run for a
// bounded stretch of virtual time on a fresh machine.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/host/headless/script.h"
#include "platform/machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    constexpr std::int64_t kRunTicks = 300;
    volatile std::uint64_t sink = 0;
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<vpc::ScriptStep> steps;
    std::string error;
    bool ok = vpc::parseInputScript(text, "fuzz.txt", steps, error);
    sink = sink + error.size() + steps.size();
    if (!ok) return 0;

    std::vector<vpc::ScriptStep> runnable;
    for (auto &s : steps) {
        sink = sink + static_cast<std::uint64_t>(s.tick) + s.action.size() + s.line;
        // Screenshots would write files named by the input.
        if (s.tick < kRunTicks && s.action != "screenshot") runnable.push_back(std::move(s));
    }
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    vpc::scheduleInputScript(machine, std::move(runnable));
    machine.advance(vpc::ticksToNanos(kRunTicks));
    sink = sink + static_cast<std::uint64_t>(machine.now()) + machine.quitRequested();
    vpc::setCurrentMachine(nullptr);
    return 0;
}
