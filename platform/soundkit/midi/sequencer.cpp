// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/midi/sequencer.h"

#include "platform/machine/machine.h"

namespace vpc {
namespace {
// A shorter song is not repeated: a loop of a few milliseconds would flood the synth.
constexpr Nanos kShortestLoop = 100 * kNanosPerMilli;
}  // namespace

Sequencer::~Sequencer() {
    stop();
}

void Sequencer::start() {
    stop();
    finished_ = false;
    pass_ = 1;
    pos_ = 0;
    origin_ = m_.now();
    arm();
}

void Sequencer::stop() {
    ++generation_;
    if (event_) m_.events().cancel(event_);
    event_ = 0;
}

void Sequencer::arm() {
    const auto &msgs = song_.messages;
    Nanos due = pos_ < msgs.size() ? msgs[pos_].at : song_.length;
    event_ = m_.events().addAt(origin_ + due, [this] { fire(); });
}

void Sequencer::fire() {
    event_ = 0;
    const auto &msgs = song_.messages;
    Nanos now = m_.now();
    std::uint32_t generation = generation_;
    while (pos_ < msgs.size() && origin_ + msgs[pos_].at <= now) {
        const MidiMessage &msg = msgs[pos_++];
        if (route_) route_(msg);
        if (generation != generation_) return;  // the route restarted or stopped the song
    }
    if (pos_ < msgs.size() || origin_ + song_.length > now) {
        arm();
        return;
    }
    // End of a pass.
    bool again = (passes_ == 0 || pass_ < passes_) && song_.length >= kShortestLoop;
    if (again) {
        ++pass_;
        pos_ = 0;
        origin_ += song_.length;
        arm();
        return;
    }
    finished_ = true;
    if (onEnd_) onEnd_();
}

}  // namespace vpc
