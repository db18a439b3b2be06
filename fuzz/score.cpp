// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the score-script interpreter over a random store: the first bytes
// fill the store, the rest is the script.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/scores.h"

static std::uint16_t fixedRandom(std::uint16_t n) {
    return n ? static_cast<std::uint16_t>(n - 1) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    TheShotState().ScoreRandom = fixedRandom;
    InitScores();
    // Store bytes: up to 8 entries of random names and values (not terminated:
    // Store must cut them).
    std::size_t used = size ? data[0] % 8 : 0;
    std::size_t pos = size ? 1 : 0;
    for (std::size_t i = 0; i < used && pos + 8 <= size; ++i, pos += 8) {
        char name[5] = {}, value[5] = {};
        std::memcpy(name, data + pos, 4);
        std::memcpy(value, data + pos + 4, 4);
        Store(name, value);
    }
    // The script in an exact-size copy, so reads past its end are seen.
    std::size_t n = size - pos;
    auto script = std::make_unique<std::uint8_t[]>(n ? n : 1);
    std::memcpy(script.get(), data + pos, n);
    const char *r = EvaluateScore(script.get(), n);
    std::size_t sum = r ? std::strlen(r) : 0;
    for (const auto &e : TheShotState().ScoreStore)
        sum += std::strlen(e.identifier) + std::strlen(e.value);
    return static_cast<int>(sum & 0);
}
