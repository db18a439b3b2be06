// SPDX-License-Identifier: GPL-3.0-or-later
// The song and instrument-bank text sources of qvxtool on any text: what
// compiles is read back by the player's own parsers, and a bank that parses
// is written out as text and parsed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/soundkit/midi/smf.h"
#include "tools/midi/bnk_text.h"
#include "tools/midi/smf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    std::vector<std::uint8_t> smf;
    std::size_t seen = 0;
    if (qvxtool::makeSmf(text, smf, error)) {
        vpc::MidiSong song;
        seen += vpc::parseSmf(std::span<const std::uint8_t>(smf), song) == vpc::SmfError::None;
    }
    vpc::BnkBank bank;
    if (qvxtool::parseBnkText(text, bank, error)) {
        // What the tool writes it must read back.
        vpc::BnkBank again;
        if (!qvxtool::parseBnkText(qvxtool::bnkToText(bank), again, error)) std::abort();
        seen += again.instruments.size();
    }
    return static_cast<int>(seen + error.size()) & 0;
}
