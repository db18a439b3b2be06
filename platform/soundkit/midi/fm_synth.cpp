// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/midi/fm_synth.h"

#include <adplug/emuopl.h>

#include <algorithm>
#include <cmath>

namespace vpc {
namespace {

constexpr double kOplSampleHz = 49716.0;  // the chip's own rate: 14.318 MHz / 288
constexpr int kMaxLevel = 63;             // total level: 0.75 dB steps of attenuation
constexpr int kRenderBlock = 512;

// Register offsets of a voice's modulator; its carrier is three further on.
constexpr int kModulatorSlot[FmSynth::kVoicesPerChip] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// Attenuation in total-level steps for a MIDI value 0..127 on a 40 dB curve
// (volume and expression), and a 20 dB curve (velocity).
struct LevelTables {
    std::array<int, 128> curve40{}, curve20{};
    LevelTables() {
        for (int v = 0; v < 128; ++v) {
            double r = v / 127.0;
            curve40[v] =
                v == 0 ? kMaxLevel : static_cast<int>(std::lround(-40 * std::log10(r) / 0.75));
            curve20[v] =
                v == 0 ? kMaxLevel : static_cast<int>(std::lround(-20 * std::log10(r) / 0.75));
        }
    }
};
const LevelTables &levels() {
    static const LevelTables t;
    return t;
}

}  // namespace

FmSynth::FmSynth(int rateHz) {
    openChip(rateHz);
}
FmSynth::~FmSynth() = default;

void FmSynth::openChip(int rateHz) {
    rate_ = rateHz;
    opl_ = std::make_unique<CEmuopl>(rateHz, true, false);
    opl_->settype(Copl::TYPE_DUAL_OPL2);
    opl_->init();
    chip_ = -1;
    for (int c = 0; c < kChips; ++c) {
        write(c * kVoicesPerChip, 0x01, 0x20);  // waveform select on
        write(c * kVoicesPerChip, 0x08, 0x00);
        write(c * kVoicesPerChip, 0xBD, 0x00);  // melodic mode, no rhythm section
    }
    for (auto &v : voices_) v = {};
}

void FmSynth::write(int voice, int reg, int value) {
    quiet_ = false;
    int chip = voice / kVoicesPerChip;
    if (chip != chip_) {
        opl_->setchip(chip);
        chip_ = chip;
    }
    opl_->write(reg, value);
}

int FmSynth::activeVoices() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice &v) { return v.on; }));
}

void FmSynth::loadInstrument(int v, const BnkInstrument &ins) {
    int mod = kModulatorSlot[v % kVoicesPerChip], car = mod + 3;
    auto opBits = [](const BnkOperator &o) {
        return o.am << 7 | o.vib << 6 | o.eg << 5 | o.ksr << 4 | (o.multiple & 15);
    };
    write(v, 0x20 + mod, opBits(ins.mod));
    write(v, 0x20 + car, opBits(ins.car));
    write(v, 0x60 + mod, ins.mod.attack << 4 | ins.mod.decay);
    write(v, 0x60 + car, ins.car.attack << 4 | ins.car.decay);
    write(v, 0x80 + mod, ins.mod.sustain << 4 | ins.mod.release);
    write(v, 0x80 + car, ins.car.sustain << 4 | ins.car.release);
    write(v, 0xE0 + mod, ins.modWave & 3);
    write(v, 0xE0 + car, ins.carWave & 3);
    // The bank's "fm" flag is the inverse of the chip's connection bit.
    write(v, 0xC0 + v % kVoicesPerChip, (ins.mod.feedback & 7) << 1 | (ins.mod.fm ? 0 : 1));
}

void FmSynth::applyLevel(int v) {
    const Voice &vo = voices_[v];
    if (!vo.ins) return;
    const Channel &ch = channels_[vo.channel];
    const auto &t = levels();
    int atten = t.curve40[ch.volume] + t.curve40[ch.expression] + t.curve20[vo.velocity];
    int mod = kModulatorSlot[v % kVoicesPerChip], car = mod + 3;
    int carLevel = std::min(kMaxLevel, vo.ins->car.level + atten);
    write(v, 0x40 + car, vo.ins->car.ksl << 6 | carLevel);
    int modLevel =
        vo.ins->mod.fm ? vo.ins->mod.level : std::min(kMaxLevel, vo.ins->mod.level + atten);
    write(v, 0x40 + mod, vo.ins->mod.ksl << 6 | modLevel);
}

void FmSynth::applyPitch(int v, bool keyOn) {
    Voice &vo = voices_[v];
    const Channel &ch = channels_[vo.channel];
    double semis = vo.pitch - 69 + ch.bend * ch.bendRangeSemitones / 8192.0;
    double hz = 440.0 * std::exp2(semis / 12.0);
    int block = 0;
    double fnum = hz * (1 << 20) / kOplSampleHz;
    while (fnum >= 1023.5 && block < 7) {
        fnum /= 2;
        ++block;
    }
    int f = std::clamp(static_cast<int>(std::lround(fnum)), 0, 1023);
    int local = v % kVoicesPerChip;
    vo.blockFnumHi = static_cast<std::uint8_t>(block << 2 | f >> 8);
    write(v, 0xA0 + local, f & 0xFF);
    write(v, 0xB0 + local, (keyOn ? 0x20 : 0) | vo.blockFnumHi);
}

int FmSynth::pickVoice() {
    int best = -1;
    for (int v = 0; v < kVoices; ++v)  // the voice released longest ago
        if (!voices_[v].on && (best < 0 || voices_[v].stamp < voices_[best].stamp)) best = v;
    if (best >= 0) return best;
    for (int v = 0; v < kVoices; ++v)  // all busy: the oldest note gives way
        if (best < 0 || voices_[v].stamp < voices_[best].stamp) best = v;
    return best;
}

void FmSynth::noteOn(int ch, int note, int velocity) {
    const BnkInstrument *ins = nullptr;
    int pitch = note;
    if (ch == kDrumChannel) {
        if (static_cast<std::size_t>(note) < drums_.instruments.size()) {
            ins = &drums_.instruments[note];
            if (ins->mode == 0 && ins->voice) pitch = ins->voice;
        }
    } else if (channels_[ch].program < melodic_.instruments.size()) {
        ins = &melodic_.instruments[channels_[ch].program];
    }
    if (!ins || !ins->used) return;
    for (int v = 0; v < kVoices; ++v)  // a repeated note restarts rather than doubles
        if (voices_[v].on && voices_[v].channel == ch && voices_[v].note == note) release(v);
    int v = pickVoice();
    Voice &vo = voices_[v];
    if (vo.on) write(v, 0xB0 + v % kVoicesPerChip, vo.blockFnumHi);  // stolen: key off first
    vo = {true, false, ch, note, pitch, velocity, ++clock_, ins, 0};
    loadInstrument(v, *ins);
    applyLevel(v);
    applyPitch(v, true);
}

void FmSynth::release(int v) {
    Voice &vo = voices_[v];
    vo.on = false;
    vo.held = false;
    vo.stamp = ++clock_;
    write(v, 0xB0 + v % kVoicesPerChip, vo.blockFnumHi);
}

void FmSynth::noteOff(int ch, int note) {
    for (int v = 0; v < kVoices; ++v) {
        Voice &vo = voices_[v];
        if (!vo.on || vo.channel != ch || vo.note != note || vo.held) continue;
        if (channels_[ch].sustain)
            vo.held = true;
        else
            release(v);
    }
}

void FmSynth::controller(int ch, int cc, int value) {
    Channel &c = channels_[ch];
    switch (cc) {
        case 7:
        case 11:
            (cc == 7 ? c.volume : c.expression) = static_cast<std::uint8_t>(value);
            for (int v = 0; v < kVoices; ++v)
                if (voices_[v].on && voices_[v].channel == ch) applyLevel(v);
            break;
        case 64:
            c.sustain = value >= 64;
            if (!c.sustain)
                for (int v = 0; v < kVoices; ++v)
                    if (voices_[v].on && voices_[v].held && voices_[v].channel == ch) release(v);
            break;
        case 100:
            c.rpn = static_cast<std::uint16_t>((c.rpn & 0x3F80) | value);
            break;
        case 101:
            c.rpn = static_cast<std::uint16_t>((c.rpn & 0x7F) | value << 7);
            break;
        case 6:
            if (c.rpn == 0) c.bendRangeSemitones = static_cast<std::uint8_t>(std::min(value, 24));
            break;
        case 120:  // all sound off
        case 123:  // all notes off
            for (int v = 0; v < kVoices; ++v)
                if (voices_[v].on && voices_[v].channel == ch) release(v);
            break;
        case 121:  // reset controllers
            c.expression = 127;
            c.sustain = false;
            c.bend = 0;
            for (int v = 0; v < kVoices; ++v)
                if (voices_[v].on && voices_[v].channel == ch) {
                    if (voices_[v].held)
                        release(v);
                    else
                        applyLevel(v), applyPitch(v, true);
                }
            break;
        default:
            break;
    }
}

void FmSynth::message(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    int ch = status & 0x0F;
    d1 &= 0x7F;
    d2 &= 0x7F;
    switch (status & 0xF0) {
        case 0x80:
            noteOff(ch, d1);
            break;
        case 0x90:
            if (d2)
                noteOn(ch, d1, d2);
            else
                noteOff(ch, d1);
            break;
        case 0xB0:
            controller(ch, d1, d2);
            break;
        case 0xC0:
            channels_[ch].program = d1;
            break;
        case 0xE0:
            channels_[ch].bend = (d2 << 7 | d1) - 8192;
            for (int v = 0; v < kVoices; ++v)
                if (voices_[v].on && voices_[v].channel == ch) applyPitch(v, true);
            break;
        default:
            break;  // aftertouch is not modelled on the FM voices
    }
}

void FmSynth::allNotesOff() {
    for (int v = 0; v < kVoices; ++v)
        if (voices_[v].on) release(v);
}

void FmSynth::silence() {
    for (int v = 0; v < kVoices; ++v) {
        int mod = kModulatorSlot[v % kVoicesPerChip], car = mod + 3;
        write(v, 0x40 + mod, kMaxLevel);
        write(v, 0x40 + car, kMaxLevel);
        write(v, 0x80 + mod, 0x0F);  // fastest release
        write(v, 0x80 + car, 0x0F);
        release(v);
    }
}

void FmSynth::reset() {
    silence();
    channels_.fill({});
}

void FmSynth::mixInto(std::span<std::int32_t> mix, int frames, int rateHz) {
    if (rateHz != rate_) openChip(rateHz);  // a new output rate: start the chips afresh
    buf_.resize(kRenderBlock);
    for (int done = 0; done < frames;) {
        int n = std::min(kRenderBlock, frames - done);
        if (quiet_) break;  // nothing sounds until the next register write
        opl_->update(buf_.data(), n);
        if (n == kRenderBlock && activeVoices() == 0)
            quiet_ = std::all_of(buf_.begin(), buf_.begin() + n, [](short v) { return v == 0; });
        for (int i = 0; i < n; ++i) {
            mix[2 * (done + i)] += buf_[i];
            mix[2 * (done + i) + 1] += buf_[i];
        }
        done += n;
    }
}

}  // namespace vpc
