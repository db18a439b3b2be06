// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI file parser and the sequencer on any bytes: a song that parses is
// played for two seconds of virtual time into the FM synth.
#include "platform/soundkit/midi/smf.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/midi/fm_synth.h"
#include "platform/soundkit/midi/sequencer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    vpc::MidiSong song;
    if (vpc::parseSmf(std::span<const std::uint8_t>(data, size), song) != vpc::SmfError::None)
        return 0;
    vpc::HeadlessHost host;
    vpc::Machine m(host);
    vpc::setCurrentMachine(&m);
    vpc::FmSynth fm;
    vpc::BnkBank bank;
    bank.instruments.resize(128);
    fm.setMelodicBank(bank);
    fm.setDrumBank(bank);
    std::uint32_t sent = 0;
    {
        vpc::Sequencer seq(m);
        seq.load(song);
        seq.setPasses(0);
        seq.setRoute([&](const vpc::MidiMessage &msg) {
            fm.message(msg.status, msg.data1, msg.data2);
            sent += msg.status;
        });
        seq.start();
        m.advance(2 * vpc::kNanosPerSecond);
    }
    std::vector<std::int32_t> mix(2 * 256, 0);
    fm.mixInto(mix, 256, 44100);
    volatile std::int32_t sink = mix[100] + static_cast<std::int32_t>(sent);
    (void)sink;
    vpc::setCurrentMachine(nullptr);
    return 0;
}
