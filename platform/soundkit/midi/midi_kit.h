// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the kit's MIDI side on one machine: open drivers with their
// synths, prepared songs with their sequencers. It lives and dies with the
// machine, so no song outlives the scheduler it plays on.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/machine/device.h"
#include "platform/soundkit/midi/fm_synth.h"
#include "platform/soundkit/midi/gm_synth.h"
#include "platform/soundkit/midi/sequencer.h"
#include "platform/soundkit/sos_midi.h"

namespace vpc {

class Machine;

// Where the MIDI synths are heard: the machine's mixer, or a sink a test sets.
class MidiOutput {
  public:
    virtual ~MidiOutput() = default;
    virtual void add(AudioSource &source) = 0;
    virtual void remove(AudioSource &source) = 0;
    // Renders everything up to the present virtual time, so that what changes
    // next starts on its own output frame.
    virtual void catchUp() = 0;
};

class MidiKit : public Device {
  public:
    static constexpr int kMaxDrivers = 4;
    static constexpr int kMaxSongs = 8;

    explicit MidiKit(Machine &m);
    ~MidiKit() override;

    // Null: the machine's mixer. Set before drivers are opened.
    void setOutput(MidiOutput *out) { output_ = out; }
    // The SoundFont General-MIDI drivers load (empty: the system's); set before they open.
    void setSoundFont(const std::string &path) { soundFont_ = path; }
    std::string soundFont() const { return soundFont_.empty() ? systemSoundFont() : soundFont_; }
    MidiOutput &output();
    // The synth every driver plays through, whatever device it was opened
    // for (the desktop host's setting); AsOpened: the device's own.
    enum class Synth { AsOpened, Fm, GeneralMidi };
    void forceSynth(Synth s) { forced_ = s; }
    Synth forcedSynth() const { return forced_; }

    struct Driver {
        bool open = false;
        WORD deviceId = 0;
        std::unique_ptr<MidiSynth> synth;
        FmSynth *fm = nullptr;  // the synth, when it is the FM device
        int banksSet = 0;
    };
    struct Song {
        bool used = false;
        std::unique_ptr<Sequencer> sequencer;
        std::array<WORD, _SOS_MIDI_MAX_TRACKS> map{};
        SosSongCallback callback = nullptr;
    };

    Machine &machine() { return m_; }
    bool on = false;
    int banksInstalled = 0;  // banks taken by FM drivers since the machine started
    std::array<Driver, kMaxDrivers> drivers;
    std::array<Song, kMaxSongs> songs;

    // The driver a track plays on, or null when the track is muted.
    Driver *driverFor(const Song &song, int track);

  private:
    Machine &m_;
    MidiOutput *output_ = nullptr;
    std::string soundFont_;
    Synth forced_ = Synth::AsOpened;
    std::unique_ptr<MidiOutput> mixerOutput_;
};

}  // namespace vpc
