// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/scheduler.h"

#include <algorithm>

namespace vpc {

Scheduler::Id Scheduler::addPeriodic(std::int64_t rateHz, Callback cb) {
    if (rateHz <= 0) return 0;
    Id id = nextId_++;
    entries_.push_back(
        {id, now_ + periodTime(1, rateHz), rateHz, 1, now_, nextSeq_++, std::move(cb)});
    return id;
}

Scheduler::Id Scheduler::addAt(Nanos when, Callback cb) {
    Id id = nextId_++;
    entries_.push_back({id, std::max(when, now_), 0, 0, now_, nextSeq_++, std::move(cb)});
    return id;
}

Scheduler::Id Scheduler::addQuietAt(Nanos when, Callback cb) {
    Id id = addAt(when, std::move(cb));
    entries_.back().wakes = false;
    return id;
}

Scheduler::Entry *Scheduler::find(Id id) {
    for (auto &e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

void Scheduler::cancel(Id id) {
    if (Entry *e = find(id)) e->id = 0;  // swept before the next run
}

bool Scheduler::active(Id id) const {
    return id != 0 && std::any_of(entries_.begin(), entries_.end(),
                                  [id](const Entry &e) { return e.id == id; });
}

std::optional<Nanos> Scheduler::nextDue(bool wakingOnly) const {
    std::optional<Nanos> best;
    for (const auto &e : entries_)
        if (e.id != 0 && (e.wakes || !wakingOnly) && (!best || e.due < *best)) best = e.due;
    return best;
}

int Scheduler::runUntil(Nanos until) {
    int ran = 0;
    for (;;) {
        std::erase_if(entries_, [](const Entry &e) { return e.id == 0; });
        Entry *next = nullptr;
        for (auto &e : entries_)
            if (e.due <= until &&
                (!next || e.due < next->due || (e.due == next->due && e.seq < next->seq)))
                next = &e;
        if (!next) break;
        now_ = std::max(now_, next->due);
        Id id = next->id;
        Callback cb = next->cb;  // the callback may add events and move the vector
        if (next->rateHz == 0) {
            next->id = 0;
        } else {
            next->count++;
            next->due = next->origin + periodTime(next->count, next->rateHz);
            next->seq = nextSeq_++;
        }
        (void)id;
        cb();
        ++ran;
    }
    if (until > now_) now_ = until;
    return ran;
}

}  // namespace vpc
