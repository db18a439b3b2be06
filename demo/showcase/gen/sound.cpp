// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/showcase/gen/sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "demo/showcase/gen/render.h"

namespace showcase {

namespace {
// Synthesises sound effects one sample at a time, prepares recorded sound for mixing, and composes
// short songs as text scores of timed notes. Each effect function returns a new mono Wave at kRate
// and shares no state with the others, and its noise comes from a seeded generator, so equal
// arguments give equal samples. The usual path is to build or read Waves, add them into one with
// mixInto, level that with finish and store it with writeWave. Durations are in seconds and scale
// with kRate, but the filter coefficients apply per sample, so a new kRate shifts the tone of the
// filtered sounds. writeSong stands apart and produces notes, not samples.
constexpr double kTau = 6.283185307179586;

// A small deterministic noise source in [-1, 1).
struct Noise {
    std::uint32_t s;
    // The + 1 gives seed 0 a non-zero state; a xorshift generator that reaches zero stays there.
    explicit Noise(std::uint32_t seed) : s(seed * 2654435761u + 1) {}
    float next() {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        // The top 24 bits fit a float exactly: 0 gives -1, 8388608 gives 0, and the largest value
        // stays just below 1.
        return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
};

std::size_t len(double secs) {
    return static_cast<std::size_t>(secs * kRate);
}
}  // namespace

Wave silence(double secs) {
    return Wave(len(secs), 0.0f);
}

// One-pole low-passed noise whose level and cutoff follow the same gust value, which moves between
// 0.1 and 1.0, so stronger wind is also brighter. The seed also shifts the phase of the slow
// swell.
Wave wind(double secs, std::uint32_t seed, float strength) {
    Wave w(len(secs));
    Noise n(seed);
    float lp = 0, bp = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Gusts: a slow swell of the level and of the filter.
        float gust =
            static_cast<float>(0.55 + 0.3 * std::sin(t * 0.7 + seed) + 0.15 * std::sin(t * 2.3));
        float cut = 0.02f + 0.05f * gust;
        lp += cut * (n.next() - lp);
        bp += 0.3f * (lp - bp);
        // bp trails lp, so subtracting half of it thins the deepest rumble. The factor 6 makes up
        // for level lost in the filtering.
        w[i] = (lp - bp * 0.5f) * gust * strength * 6;
    }
    return w;
}

Wave surf(double secs, std::uint32_t seed) {
    Wave w(len(secs));
    Noise n(seed);
    float lp = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Cubing the raised sine keeps it within 0 to 1 but makes crests short and troughs long:
        // the midpoint 0.5 becomes 0.125. One wave takes 4.5 seconds.
        double swell = std::pow(0.5 + 0.5 * std::sin(t * kTau / 4.5 + seed), 3);
        lp += 0.08f * (n.next() - lp);
        w[i] = static_cast<float>(lp * (0.15 + 0.85 * swell) * 2.5);
    }
    return w;
}

Wave steps(int count, double gap) {
    // The extra 0.3 s leaves room for the last step, which starts at gap * (count - 1) and lasts
    // 0.16 s.
    Wave w(len(gap * count + 0.3));
    Noise n(5);
    for (int k = 0; k < count; ++k) {
        std::size_t at = len(gap * k);
        float lp = 0;
        for (std::size_t i = 0; i < len(0.16) && at + i < w.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            lp += 0.25f * (n.next() - lp);
            double env = std::exp(-t * 35);
            // Adding, not assigning, lets steps overlap when gap is under 0.16 s. The noise runs
            // on from step to step, so no two scuffs match.
            w[at + i] += static_cast<float>(env * (0.8 * lp + 0.5 * std::sin(kTau * 70 * t)));
        }
    }
    return w;
}

Wave doorCreak() {
    Wave w(len(2.2));
    Noise n(9);
    double ph = 0;
    float res = 0, vel = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // A stick-slip creak: a pitch that wanders, pulses of friction.
        double f = 190 + 60 * std::sin(t * 3.1) + 25 * std::sin(t * 11.0);
        // The phase is summed in cycles because f changes with every sample; computing it as f * t
        // would make the pitch jump about.
        ph += f / kRate;
        double pulse = std::fmod(ph, 1.0) < 0.12 ? 1.0 : 0.0;
        double env = t < 1.6 ? std::min(1.0, t * 6) * (0.6 + 0.4 * std::sin(t * 5)) : 0;
        float drive = static_cast<float>(pulse * env + 0.05 * n.next() * env);
        // A resonant body around 700 Hz.
        float k = 0.27f;
        // A damped spring: vel is pulled towards drive and res then follows the new vel. Updating
        // in this order keeps the oscillation from growing. After env drops to zero at 1.6 s the
        // body still rings out.
        vel += k * (drive - res) - 0.04f * vel;
        res += vel * k;
        w[i] = res * 0.6f;
    }
    // The thud as the door stops.
    for (std::size_t i = 0; i < len(0.4); ++i) {
        double t = static_cast<double>(i) / kRate;
        // No bounds check here: the thud ends at about 1.65 + 0.4 = 2.05 s, inside the 2.2 s
        // buffer. Keep that true when changing any of these times.
        w[len(1.65) + i] += static_cast<float>(std::exp(-t * 12) * std::sin(kTau * 55 * t) * 0.9 +
                                               std::exp(-t * 40) * n.next() * 0.3);
    }
    return w;
}

Wave chime() {
    Wave w(len(2.5));
    // Each pair is a frequency ratio and a level. The ratios are not whole numbers, which gives a
    // bell-like tone, and the decay grows with the ratio, so high partials die first.
    const double parts[][2] = {{1.0, 1.0}, {2.76, 0.5}, {5.40, 0.25}, {8.93, 0.12}};
    for (double base : {880.0, 1318.5}) {
        // The higher note enters a quarter of a second later and rings over the lower one.
        std::size_t at = base > 1000 ? len(0.25) : 0;
        for (std::size_t i = 0; at + i < w.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            double v = 0;
            for (auto &p : parts)
                v += p[1] * std::exp(-t * (1.5 + p[0] * 0.6)) * std::sin(kTau * base * p[0] * t);
            // The ramp reaches full level after 2.5 ms, which softens the onset.
            w[at + i] += static_cast<float>(v * 0.3 * std::min(1.0, t * 400));
        }
    }
    return w;
}

Wave buzz() {
    Wave w(len(0.7));
    for (std::size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double sq = std::sin(kTau * 110 * t) > 0 ? 1 : -1;
        // Fades in over 10 ms and out over the last 50 ms, so the square wave does not start or
        // stop with a click.
        double env = std::min(1.0, t * 100) * std::min(1.0, (0.7 - t) * 20);
        w[i] = static_cast<float>(sq * env * 0.35 + std::sin(kTau * 220 * t) * env * 0.2);
    }
    return w;
}

Wave click() {
    Wave w(len(0.08));
    for (std::size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The decay is down to about 0.0007 by the end of the 0.08 s, so the cut is inaudible.
        w[i] = static_cast<float>(std::exp(-t * 90) * std::sin(kTau * 1800 * t) * 0.8);
    }
    return w;
}

Wave thunder(std::uint32_t seed) {
    Wave w(len(3.5));
    Noise n(seed);
    float lp = 0, lp2 = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Rises linearly for 50 ms, then decays exponentially; both branches give 1 at 0.05 s, so
        // the level does not jump. The second factor makes the rumble roll unevenly.
        double env = (t < 0.05 ? t / 0.05 : std::exp(-(t - 0.05) * 1.2)) *
                     (0.7 + 0.3 * std::sin(t * 9 + std::sin(t * 3)));
        lp += 0.03f * (n.next() - lp);
        // A second low-pass in series darkens the noise further, and the gain of 14 below restores
        // its level.
        lp2 += 0.05f * (lp - lp2);
        w[i] = static_cast<float>(lp2 * env * 14);
    }
    return w;
}

Wave whoosh(double secs) {
    Wave w(len(secs));
    Noise n(3);
    float lp = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Here t is the fraction of the sound played, not seconds, so the filter opening and the
        // swell stretch to fit any length.
        double t = static_cast<double>(i) / static_cast<double>(w.size());
        float cut = static_cast<float>(0.02 + 0.25 * t * t);
        lp += cut * (n.next() - lp);
        w[i] = static_cast<float>(lp * std::sin(M_PI * t) * 2);
    }
    return w;
}

Wave machinery(double secs) {
    Wave w(len(secs));
    Noise n(11);
    double ph = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Clockwork: a tick every 0.35 s, a hum that rises as the lamp comes up.
        double tick = std::fmod(t, 0.35);
        double v = std::exp(-tick * 60) * (n.next() * 0.5 + std::sin(kTau * 900 * tick) * 0.4);
        // The hum reaches full strength two thirds of the way through, whatever secs is.
        double rise = std::min(1.0, t / secs * 1.5);
        ph += (60 + 50 * rise) / kRate;
        // ph must not be wrapped to 0..1: the overtone multiplies it by 2.01, and a wrap would
        // make that sine jump. The slight mistuning from 2 gives a slow beat.
        v += 0.18 * rise * std::sin(kTau * ph) + 0.08 * rise * std::sin(kTau * ph * 2.01);
        w[i] = static_cast<float>(v * 0.7);
    }
    return w;
}

// Reads a sound file, averages its channels to mono, trims the quiet ends and resamples to kRate.
// The result is empty if the file cannot be opened, and also if no sample reaches 0.01.
Wave readWave(const std::string &path) {
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        std::fprintf(stderr, "showcase_gen: cannot read %s: %s\n", path.c_str(),
                     sf_strerror(nullptr));
        return {};
    }
    std::vector<float> raw(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(f, raw.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float s = 0;
        // Samples are interleaved by frame, so channel c of frame i sits at i * channels + c.
        for (int c = 0; c < info.channels; ++c) s += raw[i * info.channels + c];
        mono[i] = s / static_cast<float>(info.channels);
    }
    // Trim the silence espeak-ng leaves at the ends.
    std::size_t a = 0, b = mono.size();
    while (a < b && std::fabs(mono[a]) < 0.01f) ++a;
    while (b > a && std::fabs(mono[b - 1]) < 0.01f) --b;
    Wave out;
    // Source samples advanced per output sample: a file at half of kRate gives 0.5, so about two
    // samples come out for each one read.
    double step = static_cast<double>(info.samplerate) / kRate;
    for (double p = static_cast<double>(a); p + 1 < static_cast<double>(b); p += step) {
        // Linear interpolation: p = 10.25 mixes 0.75 of sample 10 with 0.25 of sample 11. The loop
        // condition keeps i + 1 inside the trimmed range.
        std::size_t i = static_cast<std::size_t>(p);
        double t = p - static_cast<double>(i);
        out.push_back(static_cast<float>(mono[i] * (1 - t) + mono[i + 1] * t));
    }
    return out;
}

Wave radio(const Wave &w) {
    Wave out(w.size());
    Noise n(21);
    float hp = 0, lp = 0, prev = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        float x = w[i];
        // A high-pass that reacts to change, so steady or slow parts fade out. The low-pass after
        // it removes the top, leaving a narrow middle band.
        hp = 0.85f * (hp + x - prev);
        prev = x;
        lp += 0.45f * (hp - lp);
        // The boost pushes loud passages into the clamp, which adds the distortion; the hiss comes
        // after it and so stays audible in pauses.
        float v = std::clamp(lp * 2.2f, -0.7f, 0.7f);
        out[i] = v + n.next() * 0.03f;
    }
    return out;
}

// Adds b, scaled by gain, into a from the time at, lengthening a with silence if needed. Nothing
// is clipped here, so sums may pass 1.0 until finish scales them. b must not be the same object as
// a, because resizing a would change b too.
void mixInto(Wave &a, const Wave &b, double at, float gain) {
    std::size_t from = len(at);
    if (a.size() < from + b.size()) a.resize(from + b.size(), 0.0f);
    for (std::size_t i = 0; i < b.size(); ++i) a[from + i] += b[i] * gain;
}

// Scales the loudest sample to peak, raising quiet sounds as well, then fades the end to zero.
// Call it after all mixing, since later additions would undo both.
void finish(Wave &w, float peak, double fade) {
    float m = 0;
    for (float v : w) m = std::max(m, std::fabs(v));
    // A silent or empty Wave is left alone, which avoids dividing by zero.
    if (m > 0)
        for (float &v : w) v *= peak / m;
    std::size_t f = std::min(w.size(), len(fade));
    // i counts back from the end: with f = 100 the last sample is multiplied by 0, the one before
    // by 0.01.
    for (std::size_t i = 0; i < f; ++i)
        w[w.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(f);
}

// Stores w as 16-bit mono. libsndfile takes 1.0 as full scale for float input, so level the Wave
// first.
bool writeWave(const std::string &path, const Wave &w) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "showcase_gen: cannot write %s\n", path.c_str());
        return false;
    }
    sf_writef_float(f, w.data(), static_cast<sf_count_t>(w.size()));
    sf_close(f);
    return true;
}

bool writeSong(const std::string &path, const Song &s) {
    static const int major[] = {0, 2, 4, 5, 7, 9, 11}, minor[] = {0, 2, 3, 5, 7, 8, 10};
    const int *scale = s.minor ? minor : major;
    auto degree = [&](int d) {  // the note of scale degree d (any integer)
        // Rounds the octave down for negative degrees too, so the scale index stays within 0 to 6:
        // d = -1 gives octave -1 and index 6, the note just below the tonic.
        int oct = d >= 0 ? d / 7 : (d - 6) / 7;
        return s.key + 12 * oct + scale[d - oct * 7];
    };
    const int bar = 384;  // 4/4 at 96 ticks a quarter
    std::ofstream f(path);
    f << "# composed by showcase_gen: " << s.name << "\nformat 1\ndivision 96\ntempo 0 "
      << 60000000 / s.tempo << "\n";
    std::uint32_t rnd = s.seed * 747796405u + 2891336453u;
    auto roll = [&](int n) {
        // Every call advances the generator, so adding, dropping or reordering a roll changes all
        // later choices for the same seed. The result uses the high bits, as the low ones repeat
        // quickly.
        rnd = rnd * 1103515245u + 12345u;
        return static_cast<int>((rnd >> 16) % static_cast<std::uint32_t>(n));
    };
    const int total = static_cast<int>(s.chords.size()) * s.passes;
    // Melody: rhythm cells of eighths and quarters; strong beats take a
    // chord tone, the rest step by the scale towards the next one.
    f << "track\nprogram 0 0 " << s.lead << "\ncc 0 0 7 100\n";
    {
        // Lengths in ticks. Each row must add up to 384, one bar, and a 0 ends it early. The
        // number of rows must match roll(5) below.
        static const int cells[][4] = {{192, 96, 96, 0},
                                       {96, 96, 192, 0},
                                       {144, 48, 96, 96},
                                       {288, 96, 0, 0},
                                       {96, 48, 48, 192}};
        // The first pass sets the tune; later passes repeat it with small changes.
        std::vector<std::vector<std::pair<int, int>>> tune;
        const int bars = static_cast<int>(s.chords.size());
        // The contour: each four-bar phrase rises to a high point and falls
        // back; the second half of the tune sits a little higher.
        auto contour = [&](int b) {
            // Outer bars of a phrase give 3 + 2 = 5 and inner ones 3 + 4 = 7, so the goals run 5,
            // 7, 7, 5, and one degree higher in the second half.
            double arch = std::sin(M_PI * ((b % 4) + 0.5) / 4.0);
            return 3 + static_cast<int>(std::lround(4 * arch)) + (b >= bars / 2 ? 1 : 0);
        };
        int pos = contour(0);  // scale degree of the last note, above the tonic
        for (int b = 0; b < bars; ++b) {
            std::vector<std::pair<int, int>> notes;
            const int *cell = cells[roll(5)];
            int c = s.chords[static_cast<std::size_t>(b)];
            int goal = contour(b);
            for (int k = 0; k < 4 && cell[k]; ++k) {
                int target;
                if (k == 0) {
                    // A chord tone near both the last note and the contour.
                    int best = c;
                    // Tries root, third and fifth in nearby octaves and keeps the least total
                    // distance; a tie keeps the earlier choice. With c = 0 and both pos and goal
                    // at 5, degree 4 wins with cost 2 against 4 for degree 7.
                    for (int t : {c - 7, c - 5, c - 3, c, c + 2, c + 4, c + 7, c + 9})
                        if (std::abs(t - pos) + std::abs(t - goal) <
                            std::abs(best - pos) + std::abs(best - goal))
                            best = t;
                    target = best;
                } else {
                    // Steps along the scale towards the next bar's contour.
                    int next = contour(b + 1);
                    int dir = next > pos ? 1 : next < pos ? -1 : (roll(2) ? 1 : -1);
                    // One step three times in four, otherwise a skip of two degrees.
                    target = pos + dir * (roll(4) == 0 ? 2 : 1);
                }
                target = std::clamp(target, 0, 11);
                notes.push_back({target, cell[k]});
                pos = target;
            }
            tune.push_back(notes);
        }
        int t = 0;
        for (int p = 0; p < s.passes; ++p)
            for (std::size_t b = 0; b < tune.size(); ++b) {
                int tt = t;
                bool last = b + 1 == tune.size();
                for (std::size_t k = 0; k < tune[b].size(); ++k) {
                    // Only the second pass differs: the second note of each bar goes up one
                    // degree.
                    int d = tune[b][k].first + (p == 1 && k == 1 ? 1 : 0);
                    int l = tune[b][k].second;
                    // Every pass ends on degree 7, the tonic an octave up, whatever the tune held
                    // there.
                    if (last && k + 1 == tune[b].size()) d = 7;
                    f << "note " << tt << " 0 " << degree(d) + 12 << " " << (k == 0 ? 96 : 80)
                      << " " << l - 8 << "\n";
                    // Notes sound 8 ticks short so repeated pitches stay separate, but time moves
                    // on by the full length to keep the rhythm on the grid.
                    tt += l;
                }
                t += bar;
            }
        f << "end " << total * bar << "\n";
    }
    // Harmony: the chord held as a pad, voiced close above the tonic.
    f << "track\nprogram 0 1 " << s.pad << "\ncc 0 1 7 70\n";
    for (int b = 0; b < total; ++b) {
        int c = s.chords[static_cast<std::size_t>(b) % s.chords.size()];
        // Stacking every other scale degree lets the scale decide the chord quality: in major, c =
        // 0 gives 0, 4, 7 semitones and c = 1 gives 2, 5, 9, a minor chord.
        for (int v : {0, 2, 4})
            f << "note " << b * bar << " 1 " << degree(c + v) << " 60 " << bar - 6 << "\n";
    }
    f << "end " << total * bar << "\n";
    // Bass: the root on the beat, the fifth before the next bar.
    f << "track\nprogram 0 2 " << s.bass << "\ncc 0 2 7 105\n";
    for (int b = 0; b < total; ++b) {
        int c = s.chords[static_cast<std::size_t>(b) % s.chords.size()];
        int root = degree(c) - 24;
        f << "note " << b * bar << " 2 " << root << " 100 " << 180 << "\n";
        f << "note " << b * bar + 192 << " 2 " << root << " 85 " << 90 << "\n";
        f << "note " << b * bar + 288 << " 2 " << degree(c + 4) - 24 << " 85 " << 90 << "\n";
    }
    f << "end " << total * bar << "\n";
    // Zero leaves the drum track out, 1 selects the sparse pattern, and any other value the busier
    // one.
    if (s.drums) {
        f << "track\n";
        for (int b = 0; b < total; ++b) {
            int t = b * bar;
            if (s.drums == 1) {
                f << "note " << t << " 9 36 80 20\n";
                f << "note " << t + 192 << " 9 37 60 20\n";  // side stick
                // Falls on the off-beats only, at ticks 48, 144, 240 and 336.
                for (int q = 0; q < 4; ++q) f << "note " << t + q * 96 + 48 << " 9 42 45 10\n";
            } else {
                f << "note " << t << " 9 36 110 20\nnote " << t + 144 << " 9 36 90 20\n";
                f << "note " << t + 192 << " 9 38 100 20\n";
                for (int q = 0; q < 8; ++q)
                    f << "note " << t + q * 48 << " 9 42 " << (q % 2 ? 50 : 70) << " 10\n";
                // Every fourth bar marks the end of a phrase on its last eighth.
                if (b % 4 == 3) f << "note " << t + 336 << " 9 49 90 40\n";
            }
        }
        f << "end " << total * bar << "\n";
    }
    // If opening failed, the writes above did nothing and the stream kept its error state, so this
    // single test covers that case too.
    return static_cast<bool>(f);
}

}  // namespace showcase
