// SPDX-License-Identifier: GPL-3.0-or-later
// Recording the game into a video file: every picture the VGA shows, at the
// display refresh it appeared (variable frame rate, 1/70 s timestamps), and
// the mixed sound exactly as the audio capture has it.
//
// The recorder observes the machine and changes nothing in it. Encoding runs
// on a thread of its own from a bounded queue: a real-time host drops
// pictures when the queue is full rather than slow the game; a headless host
// waits, so its recordings are complete and the same on every run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/record/media_writer.h"
#include "platform/machine/device.h"
#include "platform/machine/time.h"

namespace vpc {

class Machine;

struct RecordOptions {
    std::string path;
    VideoCodec codec = VideoCodec::Ffv1;
    bool raw = false;           // the frame buffer's own size instead of 4:3
    bool dropWhenBusy = false;  // never hold the game back (a real-time host)
    // A picture that stays on the screen this many refreshes goes into the
    // file again, so a recording cut short holds it (0: once, when it goes).
    std::int64_t repeatStillAfter = 0;
};

class Recorder : public Device {
  public:
    // Pictures waiting to be encoded at most.
    static constexpr std::size_t kQueuedPictures = 16;

    explicit Recorder(Machine &m);
    ~Recorder() override;

    // Starts a recording from the present. False (with `error`) when the
    // file cannot be made; the game goes on either way.
    bool start(const RecordOptions &o, std::string &error);
    // Finishes the file. Returns "" or the reason it is incomplete.
    std::string stop();
    bool recording() const { return active_; }
    const std::string &path() const { return options_.path; }
    // Pictures left out of the current or last recording.
    std::int64_t dropped() const { return dropped_; }
    // A recording that failed while it ran stops (with a line on standard
    // error); this gives its reason once, for the host to show.
    std::string takeFailure();

  private:
    struct Job {
        enum Kind { Picture, Sound, Finish } kind = Picture;
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        std::vector<std::int16_t> sound;
        std::int64_t pts = 0, duration = 0;
    };

    void onFrame(int width, int height, const std::uint32_t *pixels, std::size_t count);
    void onSound(const std::int16_t *frames, std::size_t count);
    bool stopIfFailed();
    void submit(Job &&job);
    void submitPending(std::int64_t until);
    std::int64_t refreshAt(Nanos t) const;
    void work();
    void encode(Job &job);

    Machine &machine_;
    int frameListener_ = 0, soundListener_ = 0;
    RecordOptions options_;
    bool active_ = false;
    Nanos start_ = 0;
    int outW_ = 0, outH_ = 0;
    std::int64_t dropped_ = 0;
    Job pending_;  // the newest picture: its duration is known when the next comes
    bool hasPending_ = false;
    std::string failureNote_;

    // Shared with the encoding thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::size_t queuedPictures_ = 0;
    std::string failure_;
    bool failed_ = false;
    std::thread thread_;
    std::unique_ptr<MediaWriter> writer_;  // used by the encoding thread only while it runs
    std::vector<std::uint32_t> scaled_;
};

}  // namespace vpc
