// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument bank reader on any bytes: a bank that reads is written back,
// read again and played a note of each of its first instruments.
#include "platform/soundkit/midi/bnk.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/soundkit/midi/fm_synth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    vpc::BnkBank bank;
    std::string error;
    std::span<const std::uint8_t> bytes(data, size);
    volatile std::size_t headerSize = vpc::bnkSizeFromHeader(bytes);
    (void)headerSize;
    if (!vpc::parseBnk(bytes, bank, error)) return 0;
    auto written = vpc::writeBnk(bank);
    vpc::BnkBank again;
    if (!vpc::parseBnk(written, again, error) || !(again.instruments == bank.instruments))
        __builtin_trap();
    vpc::FmSynth fm;
    fm.setMelodicBank(bank);
    for (int p = 0; p < 4; ++p) {
        fm.message(0xC0, static_cast<std::uint8_t>(p), 0);
        fm.message(0x90, static_cast<std::uint8_t>(48 + p), 100);
    }
    std::vector<std::int32_t> mix(2 * 128, 0);
    fm.mixInto(mix, 128, 44100);
    volatile std::int32_t sink = mix[50];
    (void)sink;
    return 0;
}
