// SPDX-License-Identifier: GPL-3.0-or-later
// The FM device: an OPL emulator (two OPL2 chips, 18 voices) driven by our own
// MIDI voice allocator, with instruments from AdLib banks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/soundkit/midi/bnk.h"
#include "platform/soundkit/midi/midi_synth.h"

class CEmuopl;

namespace vpc {

class FmSynth : public MidiSynth {
  public:
    static constexpr int kChips = 2;
    static constexpr int kVoicesPerChip = 9;
    static constexpr int kVoices = kChips * kVoicesPerChip;
    static constexpr int kDefaultRateHz = 44100;

    explicit FmSynth(int rateHz = kDefaultRateHz);
    ~FmSynth() override;

    void setMelodicBank(BnkBank bank) { melodic_ = std::move(bank); }
    void setDrumBank(BnkBank bank) { drums_ = std::move(bank); }

    void message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    void allNotesOff() override;
    void silence() override;
    void reset() override;
    void mixInto(std::span<std::int32_t> mix, int frames, int rateHz) override;

    int activeVoices() const;

  private:
    struct Channel {
        std::uint8_t program = 0;
        std::uint8_t volume = 100;
        std::uint8_t expression = 127;
        bool sustain = false;
        int bend = 0;  // -8192..8191
        std::uint8_t bendRangeSemitones = 2;
        std::uint16_t rpn = 0x3FFF;
    };
    struct Voice {
        bool on = false;    // key down (or held by the sustain pedal)
        bool held = false;  // released while the pedal was down
        int channel = -1;
        int note = 0;   // the MIDI note that started it
        int pitch = 0;  // the note it sounds at
        int velocity = 0;
        std::uint32_t stamp = 0;  // when it was last started or released
        const BnkInstrument *ins = nullptr;
        std::uint8_t blockFnumHi = 0;
    };

    void openChip(int rateHz);
    void write(int voice, int reg, int value);
    void noteOn(int ch, int note, int velocity);
    void noteOff(int ch, int note);
    void release(int v);
    int pickVoice();
    void loadInstrument(int v, const BnkInstrument &ins);
    void applyLevel(int v);
    void applyPitch(int v, bool keyOn);
    void controller(int ch, int cc, int value);

    std::unique_ptr<CEmuopl> opl_;
    int rate_ = 0;
    int chip_ = -1;
    BnkBank melodic_, drums_;
    std::array<Channel, kMidiChannels> channels_{};
    std::array<Voice, kVoices> voices_{};
    std::uint32_t clock_ = 0;
    // Every voice has died away: the chips are not run until a register changes.
    bool quiet_ = false;
    std::vector<short> buf_;
};

}  // namespace vpc
