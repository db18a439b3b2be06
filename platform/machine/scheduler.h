// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual PC's event scheduler: periodic and one-shot "interrupts" that
// run on the main thread when the game hands control to the platform.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/machine/time.h"

namespace vpc {

class Scheduler {
  public:
    using Callback = std::function<void()>;
    using Id = std::uint32_t;

    // Calls `cb` rateHz times per second, the first time one period from now.
    Id addPeriodic(std::int64_t rateHz, Callback cb);
    // Calls `cb` once at virtual time `when` (at once if it is already past).
    Id addAt(Nanos when, Callback cb);
    // The same for work that changes nothing a program waits on (the card
    // reading the picture): Machine::idle runs it on its way to the next
    // event, so it never ends a wait on its own.
    Id addQuietAt(Nanos when, Callback cb);
    // Removes an event; unknown or already-fired ids are ignored. Safe to call
    // from inside a callback, for the running event too.
    void cancel(Id id);
    bool active(Id id) const;

    Nanos now() const { return now_; }
    // The earliest event, or with `wakingOnly` the earliest that is not quiet.
    std::optional<Nanos> nextDue(bool wakingOnly = false) const;

    // Runs, in time order, every event due at or before `until`, moving `now`
    // to each event's time as it runs; then sets `now` to `until`. Returns the
    // number of callbacks run.
    int runUntil(Nanos until);

  private:
    struct Entry {
        Id id;
        Nanos due;
        std::int64_t rateHz;  // 0 for one-shot
        std::int64_t count;   // periods elapsed since `origin`
        Nanos origin;
        std::uint64_t seq;  // insertion order breaks ties
        Callback cb;
        bool wakes = true;
    };
    Entry *find(Id id);
    std::vector<Entry> entries_;
    Nanos now_ = 0;
    Id nextId_ = 1;
    std::uint64_t nextSeq_ = 0;
};

}  // namespace vpc
