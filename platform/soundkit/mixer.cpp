// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/mixer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/machine/machine.h"
#include "platform/soundkit/wav_writer.h"

namespace vpc {
namespace {

// Clip, never wrap: a loud mix saturates at the 16-bit limits. The vector
// unit's saturating pack does eight values at a time with the same result.
void clip(std::span<const std::int32_t> mix, std::int16_t *out) {
    const std::size_t n = mix.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mix.data() + i));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mix.data() + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(lo, hi));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(mix[i], -32768, 32767));
}

}  // namespace

std::int64_t Mixer::frameAt(Nanos t) {
    // ceil(t * rate / 1e9) without overflowing for long runs.
    std::int64_t whole = t / kNanosPerSecond * kOutputRateHz;
    Nanos rest = t % kNanosPerSecond;
    return whole + (rest * kOutputRateHz + kNanosPerSecond - 1) / kNanosPerSecond;
}

Nanos Mixer::frameTime(std::int64_t n) {
    return periodTime(n, kOutputRateHz);
}

Mixer::Mixer(Machine &m) : machine_(m) {
    rendered_ = frameAt(m.now());
    mix_.resize(static_cast<std::size_t>(kBlockFrames) * kChannels);
    out_.resize(mix_.size());
    tick_ = m.events().addPeriodic(kRenderHz, [this] { catchUp(); });
}

Mixer::~Mixer() {
    stopCapture();
    machine_.events().cancel(tick_);
}

void Mixer::addSource(AudioSource *s) {
    if (!s || hasSource(s)) return;
    catchUp();
    sources_.push_back(s);
}

void Mixer::removeSource(AudioSource *s) {
    auto it = std::find(sources_.begin(), sources_.end(), s);
    if (it == sources_.end()) return;
    catchUp();
    sources_.erase(std::find(sources_.begin(), sources_.end(), s));
}

bool Mixer::hasSource(const AudioSource *s) const {
    return std::find(sources_.begin(), sources_.end(), s) != sources_.end();
}

void Mixer::catchUp() {
    if (rendering_) return;
    render(frameAt(machine_.now()));
}

void Mixer::render(std::int64_t until) {
    rendering_ = true;
    while (rendered_ < until) {
        int frames = static_cast<int>(std::min<std::int64_t>(until - rendered_, kBlockFrames));
        std::span<std::int32_t> mix(mix_.data(), static_cast<std::size_t>(frames) * kChannels);
        std::fill(mix.begin(), mix.end(), 0);
        // With the volumes below full, the host hears a mix of its own; the
        // capture and the listeners keep the sources' plain sum.
        const bool scaled = musicGain_ != kUnity || effectsGain_ != kUnity;
        if (scaled) heard_.assign(mix.size(), 0);
        for (AudioSource *s : sources_) {
            if (!scaled) {
                s->mixInto(mix, frames, kOutputRateHz);
                continue;
            }
            const std::int64_t gain = s->isMusic() ? musicGain_ : effectsGain_;
            part_.assign(mix.size(), 0);
            s->mixInto(part_, frames, kOutputRateHz);
            for (std::size_t i = 0; i < mix.size(); ++i) {
                mix[i] += part_[i];
                heard_[i] += static_cast<std::int32_t>(part_[i] * gain / kUnity);
            }
        }
        clip(mix, out_.data());
        std::span<const std::int16_t> out(out_.data(), mix.size());
        if (scaled) {
            heardOut_.resize(mix.size());
            clip(heard_, heardOut_.data());
            machine_.host().audio(machine_, heardOut_);
        } else {
            machine_.host().audio(machine_, out);
        }
        if (capture_) capture_->write(out);
        for (auto &[id, l] : listeners_) l(out);
        rendered_ += frames;
    }
    rendering_ = false;
}

bool Mixer::startCapture(const std::string &path, std::string &error) {
    catchUp();
    auto w = std::make_unique<WavWriter>();
    if (!w->open(path, kOutputRateHz, kChannels, error)) return false;
    w->writeSilence(rendered_);
    capture_ = std::move(w);
    return true;
}

void Mixer::stopCapture() {
    if (!capture_) return;
    catchUp();
    capture_->close();
    capture_.reset();
}

int Mixer::addOutputListener(OutputListener l) {
    catchUp();
    listeners_.emplace_back(++lastListenerId_, std::move(l));
    return lastListenerId_;
}

void Mixer::removeOutputListener(int id) {
    std::erase_if(listeners_, [id](const auto &e) { return e.first == id; });
}

void Mixer::setVolumes(double music, double effects) {
    catchUp();  // what was rendered before keeps the volumes it had
    auto gain = [](double v) {
        return static_cast<std::int64_t>(std::clamp(v, 0.0, 1.0) * kUnity + 0.5);
    };
    musicGain_ = gain(music);
    effectsGain_ = gain(effects);
}

Mixer &mixer() {
    return pc().device<Mixer>();
}

}  // namespace vpc
