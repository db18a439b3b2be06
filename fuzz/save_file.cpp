// SPDX-License-Identifier: GPL-3.0-or-later
// The save-file reader over arbitrary bytes, and the game's own record check
// on whatever it accepts.
#include "platform/host/menu/save_file.h"

#include <cstdint>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/shot/quicksave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    std::string error;
    auto save = vpc::decodeSaveFile({data, size}, error);
    if (!save) {
        if (error.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    volatile std::size_t sink =
        save->name.size() + save->shot.size() + save->game.size() + save->picture.rgb.size();
    if (auto summary = QuickDescribe(save->state)) sink = sink + summary->shot.size();
    sink = sink + QuickCheck(save->state).size();
    (void)sink;
    return 0;
}
