// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's sound device: the mixer's output goes through a short
// ring to SDL's audio callback.
#include <cstdio>

#include "platform/host/sdl/quiet_stderr.h"
#include "platform/host/sdl/sdl_host.h"

namespace vpc {
namespace {

// The audio device's buffer: 23 ms. Its callback wakes a thread of its own
// each time, so a small one costs CPU on an idle shot; the kit's own DMA
// buffer was larger than this.
constexpr int kDeviceFrames = 1024;
// Sound starts (and starts again after running dry) with this much in the
// ring: a device buffer, a mixer pass (5 ms) and 12 ms for the main thread
// to be late, so the device never finds the ring short between two passes.
constexpr std::size_t kAudioPrimeFrames = SdlHost::kAudioRate * 40 / 1000;
// Sound may wait in the ring at most this long before the oldest is skipped:
// the start level, a device buffer and what a still screen lets virtual
// time run ahead, with room to spare.
constexpr std::size_t kMaxAudioLatencyFrames = SdlHost::kAudioRate * 120 / 1000;

}  // namespace

void SdlHost::openAudio() {
    bool audioUp = false;
    {
        QuietStderr quiet;
        audioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!audioUp) {
        std::fprintf(stderr, "qvx: no sound output (%s)\n", SDL_GetError());
    } else {
        SDL_AudioSpec want{}, have{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = &SdlHost::audioCallback;
        want.userdata = this;
        {
            QuietStderr quiet;
            audioDev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        if (audioDev_)
            SDL_PauseAudioDevice(audioDev_, 0);
        else
            std::fprintf(stderr, "qvx: no sound output (%s)\n", SDL_GetError());
    }
}

void SdlHost::closeAudio() {
    if (audioDev_) SDL_CloseAudioDevice(audioDev_);
    audioDev_ = 0;
}

// Sound stops while the host waits on its own (pause, menu, the last screen).
void SdlHost::holdAudio(bool hold) {
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, hold ? 1 : 0);
}

void SdlHost::audio(Machine &, std::span<const std::int16_t> frames) {
    if (audioDev_) ring_.push(frames);
}

void SdlHost::audioCallback(void *self, Uint8 *stream, int len) {
    auto *host = static_cast<SdlHost *>(self);
    std::span<std::int16_t> out(reinterpret_cast<std::int16_t *>(stream),
                                static_cast<std::size_t>(len) / sizeof(std::int16_t));
    host->ring_.pop(out, kMaxAudioLatencyFrames, kAudioPrimeFrames);
}

}  // namespace vpc
