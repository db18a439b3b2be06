// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/record/recorder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/host/record/frame_scale.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"
#include "platform/vga/vga.h"

namespace vpc {

Recorder::Recorder(Machine &m) : machine_(m) {
    // Both are older than the recorder, so they outlive it.
    frameListener_ = m.device<Vga>().addFrameListener([this](const FrameView &f) {
        if (active_) onFrame(f.width, f.height, f.pixels.data(), f.pixels.size());
    });
    soundListener_ = m.device<Mixer>().addOutputListener([this](std::span<const std::int16_t> s) {
        if (active_) onSound(s.data(), s.size());
    });
}

Recorder::~Recorder() {
    // The machine is ending: the picture it would still hand over belongs in the file.
    if (Vga *v = machine_.findDevice<Vga>(); v && active_) v->presentPending();
    if (active_) {
        const std::string why = stop();
        if (!why.empty()) std::fprintf(stderr, "qvx: %s\n", why.c_str());
    }
    if (Mixer *mx = machine_.findDevice<Mixer>()) mx->removeOutputListener(soundListener_);
    if (Vga *v = machine_.findDevice<Vga>()) v->removeFrameListener(frameListener_);
}

std::int64_t Recorder::refreshAt(Nanos t) const {
    // Display refreshes since the start, to the nearest one: a sync lands on one exactly.
    const Nanos since = std::max<Nanos>(t - start_, 0);
    return (since * kRetraceHz + kNanosPerSecond / 2) / kNanosPerSecond;
}

bool Recorder::start(const RecordOptions &o, std::string &error) {
    if (active_) stop();
    options_ = o;
    dropped_ = 0;
    hasPending_ = false;
    failed_ = false;
    failure_.clear();
    Vga &vga = machine_.device<Vga>();
    const FrameView shown = vga.displayed();
    if (o.raw) {
        outW_ = shown.width > 0 ? shown.width : 640;
        outH_ = shown.height > 0 ? shown.height : 400;
    } else {
        outW_ = kAspectOutputWidth;
        outH_ = kAspectOutputHeight;
    }
    MediaSettings s;
    s.path = o.path;
    s.codec = o.codec;
    s.width = outW_;
    s.height = outH_;
    s.frameRateHz = kRetraceHz;
    s.sampleRate = Mixer::kOutputRateHz;
    s.channels = Mixer::kChannels;
    if (!writer_) writer_ = makeMediaWriter(error);
    if (!writer_) {
        error = o.path + ": " + error;
        return false;
    }
    if (!writer_->open(s, error)) return false;
    Mixer &mx = machine_.device<Mixer>();
    mx.catchUp();  // sound from the present on
    start_ = Mixer::frameTime(mx.framesRendered());
    active_ = true;
    thread_ = std::thread([this] { work(); });
    // The picture on the screen now opens the recording.
    if (shown.width > 0)
        onFrame(shown.width, shown.height, shown.pixels.data(), shown.pixels.size());
    return true;
}

void Recorder::onFrame(int width, int height, const std::uint32_t *pixels, std::size_t count) {
    if (stopIfFailed()) return;
    // The picture belongs to the sync it was taken at, not to the moment the
    // beam reached it.
    const std::int64_t pts = refreshAt(machine_.device<Vga>().frameTime());
    if (hasPending_ && pts > pending_.pts) submitPending(pts);
    // Two pictures in one refresh: the later one is what stayed on the screen.
    pending_.kind = Job::Picture;
    pending_.width = width;
    pending_.height = height;
    pending_.pixels.assign(pixels, pixels + count);
    pending_.pts = pts;
    hasPending_ = true;
}

void Recorder::submitPending(std::int64_t until) {
    pending_.duration = std::max<std::int64_t>(until - pending_.pts, 1);
    Job job = std::move(pending_);
    pending_ = Job{};
    hasPending_ = false;
    submit(std::move(job));
}

void Recorder::onSound(const std::int16_t *frames, std::size_t count) {
    if (options_.repeatStillAfter > 0 && hasPending_) {
        const std::int64_t now = refreshAt(machine_.now());
        if (now - pending_.pts >= options_.repeatStillAfter) {
            Job again = pending_;
            submitPending(now);
            again.pts = now;
            pending_ = std::move(again);
            hasPending_ = true;
        }
    }
    Job job;
    job.kind = Job::Sound;
    job.sound.assign(frames, frames + count);
    submit(std::move(job));
}

void Recorder::submit(Job &&job) {
    std::unique_lock lock(mutex_);
    if (failed_) return;
    if (job.kind == Job::Picture) {
        if (queuedPictures_ >= kQueuedPictures) {
            if (options_.dropWhenBusy) {
                ++dropped_;
                return;
            }
            changed_.wait(lock, [this] { return queuedPictures_ < kQueuedPictures || failed_; });
            if (failed_) return;
        }
        ++queuedPictures_;
    }
    queue_.push_back(std::move(job));
    changed_.notify_all();
}

std::string Recorder::stop() {
    if (!active_) return {};
    if (Mixer *mx = machine_.findDevice<Mixer>()) mx->catchUp();  // sound up to the present
    if (hasPending_) submitPending(refreshAt(machine_.now()));
    Job finish;
    finish.kind = Job::Finish;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(finish));
        changed_.notify_all();
    }
    thread_.join();
    active_ = false;
    std::string why;
    {
        std::lock_guard lock(mutex_);
        why = failure_;
        failure_.clear();
    }
    return why;
}

bool Recorder::stopIfFailed() {
    {
        std::lock_guard lock(mutex_);
        if (!failed_) return false;
    }
    // The encoding thread gave up: finish what it can and leave the game be.
    std::string why = stop();
    if (why.empty()) why = "the recording failed";
    std::fprintf(stderr, "qvx: recording stopped: %s\n", why.c_str());
    failureNote_ = why;
    return true;
}

std::string Recorder::takeFailure() {
    return std::exchange(failureNote_, std::string());
}

void Recorder::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty(); });
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (job.kind == Job::Finish) {
            std::string error;
            if (!writer_->finish(error)) {
                std::lock_guard lock(mutex_);
                if (failure_.empty()) failure_ = error;
            }
            return;
        }
        encode(job);
        std::lock_guard lock(mutex_);
        if (job.kind == Job::Picture) --queuedPictures_;
        changed_.notify_all();
    }
}

void Recorder::encode(Job &job) {
    {
        std::lock_guard lock(mutex_);
        if (failed_) return;
    }
    std::string error;
    bool ok = true;
    if (job.kind == Job::Sound) {
        ok = writer_->writeAudio(job.sound, error);
    } else {
        const FrameView from{job.width, job.height, job.pixels};
        scaled_.resize(static_cast<std::size_t>(outW_) * outH_);
        if (!options_.raw)
            scaleNearest(from, outW_, outH_, scaled_);
        else if (job.width == outW_ && job.height == outH_)
            scaled_ = job.pixels;
        else
            scaleLetterboxed(from, outW_, outH_, scaled_);
        ok = writer_->writeVideo(scaled_, job.pts, job.duration, error);
    }
    if (!ok) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        failure_ = error;
        changed_.notify_all();
    }
}

}  // namespace vpc
