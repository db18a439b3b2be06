// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/midi/gm_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <filesystem>

namespace vpc {

std::string systemSoundFont() {
    std::error_code ec;
    return std::filesystem::exists(kDefaultGmSoundFont, ec) ? kDefaultGmSoundFont
                                                            : kFallbackSoundFont;
}
namespace {

constexpr int kRenderBlock = 256;  // frames per write: small, so changes land close to their frame
constexpr double kGain = 0.3;

void quietLogs() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

GmSynth::GmSynth(int rateHz) {
    open(rateHz);
}
GmSynth::~GmSynth() {
    close();
}

void GmSynth::open(int rateHz) {
    quietLogs();
    rate_ = rateHz;
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", rateHz);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings_, "synth.gain", kGain);
    // No reverb or chorus: their tails would outlast a stopped song.
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    synth_ = new_fluid_synth(settings_);
    fontId_ = -1;
    if (synth_ && !fontPath_.empty()) fontId_ = fluid_synth_sfload(synth_, fontPath_.c_str(), 1);
}

void GmSynth::close() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
    fontId_ = -1;
}

bool GmSynth::loadSoundFont(const std::string &path) {
    if (!synth_) return false;
    if (fontId_ >= 0) fluid_synth_sfunload(synth_, fontId_, 1);
    fontPath_ = path;
    fontId_ = fluid_synth_sfload(synth_, path.c_str(), 1);
    return fontId_ >= 0;
}

void GmSynth::message(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    if (!synth_) return;
    int ch = status & 0x0F;
    d1 &= 0x7F;
    d2 &= 0x7F;
    switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth_, ch, d1);
            break;
        case 0x90:
            if (d2)
                fluid_synth_noteon(synth_, ch, d1, d2);
            else
                fluid_synth_noteoff(synth_, ch, d1);
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth_, ch, d1, d2);
            break;
        case 0xB0:
            fluid_synth_cc(synth_, ch, d1, d2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth_, ch, d1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth_, ch, d1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(synth_, ch, d2 << 7 | d1);
            break;
        default:
            break;
    }
}

void GmSynth::allNotesOff() {
    if (synth_) fluid_synth_all_notes_off(synth_, -1);
}
void GmSynth::silence() {
    if (synth_) fluid_synth_all_sounds_off(synth_, -1);
}
void GmSynth::reset() {
    if (synth_) fluid_synth_system_reset(synth_);
}

void GmSynth::mixInto(std::span<std::int32_t> mix, int frames, int rateHz) {
    if (rateHz != rate_) {  // a new output rate: start the synth afresh with the same font
        close();
        open(rateHz);
    }
    if (!synth_ || fontId_ < 0) return;
    // No voice sounds (reverb and chorus are off): the output would be silence.
    if (fluid_synth_get_active_voice_count(synth_) == 0) return;
    buf_.resize(2 * kRenderBlock);
    for (int done = 0; done < frames;) {
        int n = std::min(kRenderBlock, frames - done);
        fluid_synth_write_s16(synth_, n, buf_.data(), 0, 2, buf_.data(), 1, 2);
        for (int i = 0; i < 2 * n; ++i) mix[2 * done + i] += buf_[i];
        done += n;
    }
}

}  // namespace vpc
