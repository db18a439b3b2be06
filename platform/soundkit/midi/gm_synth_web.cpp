// SPDX-License-Identifier: GPL-3.0-or-later
// The web build has no FluidSynth: no SoundFont ever loads, so a program that
// asks for General MIDI is played on the FM synth (see sos_midi.cpp), and the
// player's options say so.
#include "platform/soundkit/midi/gm_synth.h"

namespace vpc {

std::string systemSoundFont() {
    return {};
}

GmSynth::GmSynth(int rateHz) : rate_(rateHz) {}
GmSynth::~GmSynth() = default;
bool GmSynth::loadSoundFont(const std::string &) {
    return false;
}
void GmSynth::message(std::uint8_t, std::uint8_t, std::uint8_t) {}
void GmSynth::allNotesOff() {}
void GmSynth::silence() {}
void GmSynth::reset() {}
void GmSynth::mixInto(std::span<std::int32_t>, int, int) {}

}  // namespace vpc
