// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's one MIDI sequencer: plays a parsed song on the machine's
// scheduler, so each message goes out at the same virtual time on every run.
#pragma once

#include <array>
#include <functional>

#include "platform/machine/scheduler.h"
#include "platform/soundkit/midi/smf.h"

namespace vpc {

class Machine;

class Sequencer {
  public:
    // Where the messages of one track go (null: the track is muted).
    using Route = std::function<void(const MidiMessage &)>;
    using Ended = std::function<void()>;

    explicit Sequencer(Machine &m) : m_(m) {}
    ~Sequencer();
    Sequencer(const Sequencer &) = delete;
    Sequencer &operator=(const Sequencer &) = delete;

    void load(MidiSong song) {
        stop();
        song_ = std::move(song);
    }
    const MidiSong &song() const { return song_; }
    void setRoute(Route r) { route_ = std::move(r); }
    void setOnEnd(Ended e) { onEnd_ = std::move(e); }
    // Passes through the song; 0 repeats it until stopped. A song shorter than
    // a tenth of a second plays once whatever this says.
    void setPasses(int passes) { passes_ = passes < 0 ? 0 : passes; }

    // Starts from the beginning at the present virtual time.
    void start();
    // Stops where it is; nothing more is sent.
    void stop();
    bool playing() const { return event_ != 0; }
    bool finished() const { return finished_; }

  private:
    void arm();
    void fire();

    Machine &m_;
    MidiSong song_;
    Route route_;
    Ended onEnd_;
    int passes_ = 1;
    int pass_ = 0;
    std::size_t pos_ = 0;
    Nanos origin_ = 0;  // virtual time of the current pass's start
    Scheduler::Id event_ = 0;
    std::uint32_t generation_ = 0;  // changes at every start and stop
    bool finished_ = false;
};

}  // namespace vpc
