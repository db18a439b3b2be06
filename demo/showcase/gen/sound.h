// SPDX-License-Identifier: GPL-3.0-or-later
// The showcase's sounds: synthesised effects and beds, the spoken lines
// read back from espeak-ng's files, mixing, and the small song composer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace showcase {

inline constexpr int kRate = 16000;
using Wave = std::vector<float>;

Wave silence(double secs);
Wave wind(double secs, std::uint32_t seed, float strength);
Wave surf(double secs, std::uint32_t seed);
Wave steps(int count, double gap);
Wave doorCreak();
Wave chime();
Wave buzz();
Wave click();
Wave thunder(std::uint32_t seed);
Wave whoosh(double secs);
Wave machinery(double secs);

// A WAV file as mono at 16000 Hz (linear resampling), or empty with a
// message when it cannot be read.
Wave readWave(const std::string &path);
// A voice made into a radio's: a narrow band and a little crackle.
Wave radio(const Wave &w);
// Adds b into a from `at` seconds, scaled by gain.
void mixInto(Wave &a, const Wave &b, double at, float gain);
// Scales to the peak given; fades the last `fade` seconds.
void finish(Wave &w, float peak, double fade);
bool writeWave(const std::string &path, const Wave &w);

// A song: a progression of chords in a key, a tempo and a mood; the
// composer writes melody, harmony, bass and drums as a note list for
// `qvxtool midi make`.
struct Song {
    std::string name;
    int key = 57;  // MIDI note of the tonic
    bool minor = true;
    int tempo = 90;                      // quarter notes a minute
    std::vector<int> chords;             // scale degrees 0..6, one a bar
    int lead = 73, pad = 48, bass = 32;  // General-MIDI programs
    int drums = 1;                       // 0 none, 1 soft, 2 driving
    std::uint32_t seed = 1;
    int passes = 2;
};
bool writeSong(const std::string &path, const Song &s);

}  // namespace showcase
