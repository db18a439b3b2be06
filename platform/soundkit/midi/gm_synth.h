// SPDX-License-Identifier: GPL-3.0-or-later
// The General-MIDI device: FluidSynth with a SoundFont, rendered in small
// blocks on the main thread (no audio driver of its own).
#pragma once

#include <string>
#include <vector>

#include "platform/soundkit/midi/midi_synth.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace vpc {

// The SoundFont the General-MIDI devices use unless the MIDI kit is given
// another (--soundfont=FILE): the system's General-MIDI font, which Debian
// keeps as the default-GM.sf2 alternative, else the small TimGM6mb font.
inline constexpr const char *kDefaultGmSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
inline constexpr const char *kFallbackSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
std::string systemSoundFont();

class GmSynth : public MidiSynth {
  public:
    static constexpr int kDefaultRateHz = 44100;
    explicit GmSynth(int rateHz = kDefaultRateHz);
    ~GmSynth() override;
    GmSynth(const GmSynth &) = delete;
    GmSynth &operator=(const GmSynth &) = delete;

    // False when the font cannot be loaded; the synth then stays silent.
    bool loadSoundFont(const std::string &path);
    bool ready() const { return fontId_ >= 0; }

    void message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    void allNotesOff() override;
    void silence() override;
    void reset() override;
    void mixInto(std::span<std::int32_t> mix, int frames, int rateHz) override;

  private:
    void open(int rateHz);
    void close();

    _fluid_hashtable_t *settings_ = nullptr;
    _fluid_synth_t *synth_ = nullptr;
    int rate_ = 0;
    int fontId_ = -1;
    std::string fontPath_;
    std::vector<short> buf_;
};

}  // namespace vpc
