// SPDX-License-Identifier: GPL-3.0-or-later
// The sound kit's mixer: every sound of the virtual PC, mixed in virtual time.
//
// Output frame n (interleaved stereo, 16-bit) is the sound at virtual time
// n / kOutputRateHz seconds from power-on. The mixer renders on the main
// thread, up to the present, whenever time moves (every kRenderPeriod of
// virtual time, and whenever a source calls catchUp() before it changes what
// it plays), and hands the frames to Host::audio and to the capture file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/device.h"
#include "platform/machine/scheduler.h"
#include "platform/machine/time.h"
#include "platform/soundkit/audio_source.h"

namespace vpc {

class WavWriter;

class Mixer : public Device {
  public:
    static constexpr int kOutputRateHz = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kRenderHz = 200;  // renders every 5 ms of virtual time
    // Frames rendered per pass at most (a long catch-up is cut into blocks).
    static constexpr int kBlockFrames = 1024;

    explicit Mixer(Machine &m);
    ~Mixer() override;

    // Sources are mixed in the order they were added. Both calls catch up first,
    // so a source starts and ends on the exact frame of the present. A source
    // must be removed before it is destroyed.
    void addSource(AudioSource *s);
    void removeSource(AudioSource *s);
    bool hasSource(const AudioSource *s) const;

    // Renders every frame whose time lies before the present. Does nothing
    // while the mixer is rendering (a source's mixInto may not change sources).
    void catchUp();

    // Frames rendered so far (the next frame to render).
    std::int64_t framesRendered() const { return rendered_; }
    // The first frame whose time is at or after `t`.
    static std::int64_t frameAt(Nanos t);
    // The virtual time of frame `n`.
    static Nanos frameTime(std::int64_t n);

    // Writes every frame from virtual time 0 on into a 16-bit PCM WAV file
    // (frames rendered before the capture began are written as silence).
    // Returns false with
    // `error` set when the file cannot be created.
    bool startCapture(const std::string &path, std::string &error);
    // Renders up to the present and closes the capture file.
    void stopCapture();

    // Called with every block of mixed frames, as the capture file has them.
    // Returns an id for removeOutputListener.
    using OutputListener = std::function<void(std::span<const std::int16_t>)>;
    int addOutputListener(OutputListener l);
    void removeOutputListener(int id);

    // The player's volumes, 0 ... 1 each (the desktop host's settings): they
    // scale what Host::audio gets. The capture file and the output listeners
    // always get the sources' plain sum.
    void setVolumes(double music, double effects);

  private:
    void render(std::int64_t until);

    Machine &machine_;
    std::vector<AudioSource *> sources_;
    std::vector<std::int32_t> mix_;
    std::vector<std::int16_t> out_;
    std::int64_t rendered_ = 0;
    bool rendering_ = false;
    Scheduler::Id tick_ = 0;
    std::unique_ptr<WavWriter> capture_;
    std::vector<std::pair<int, OutputListener>> listeners_;
    // Gains in 1/65536 steps. Below unity each source is mixed apart, into
    // both the plain sum and the host's scaled mix.
    static constexpr std::int64_t kUnity = 65536;
    std::int64_t musicGain_ = kUnity, effectsGain_ = kUnity;
    std::vector<std::int32_t> part_, heard_;
    std::vector<std::int16_t> heardOut_;
    int lastListenerId_ = 0;
};

// The current machine's mixer (created on first use).
Mixer &mixer();

}  // namespace vpc
