// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/sdl_host.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/host/console_text.h"
#include "platform/host/menu/save_file.h"
#include "platform/host/record/recorder.h"
#include "platform/host/sdl/display_fd.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"

namespace vpc {
namespace {

// While the game is busy, input is looked for at most this often.
constexpr Nanos kPollInterval = 2 * kNanosPerMilli;
// While the window system's connection is quiet, SDL's queue is still read
// this often, for what does not come through it (gamepads plugged in).
constexpr Nanos kQuietPollInterval = 100 * kNanosPerMilli;
// A picture due within this much of the wall clock is shown at once.
constexpr Nanos kPresentSlack = kNanosPerMilli;
// Pictures closer together than this (more than 6 a second) keep exact pacing.
constexpr Nanos kQuickFrames = 160 * kNanosPerMilli;

}  // namespace

std::unique_ptr<Host> SdlHost::create(const HostOptions &options) {
    std::unique_ptr<SdlHost> h(new SdlHost(options));
    if (!h->open()) return nullptr;
    return h;
}

SdlHost::SdlHost(const HostOptions &options) : options_(options) {
    loadSettings();
    fullscreen_ = settings_.fullscreen;
    applySettings();
}

bool SdlHost::open() {
    if (!openWindow()) return false;
    openAudio();
    openPads();
    redraw();
    return true;
}

SdlHost::~SdlHost() {
    setSavePictureSource(nullptr);
    menuView_.reset();
    overlay_.reset();
    closeAudio();
    if (pad_) SDL_GameControllerClose(pad_);
    rememberWindow();
    // Over a lost display the window's resources cannot be given back.
    if (displayLost()) return;
    closeWindow();
    SDL_Quit();
}

Nanos SdlHost::wallNow() const {
    Uint64 c = SDL_GetPerformanceCounter();
    return static_cast<Nanos>(c / perfFreq_) * kNanosPerSecond +
           static_cast<Nanos>((c % perfFreq_) * kNanosPerSecond / perfFreq_);
}

void SdlHost::waitUntil(Machine &m, Nanos next) {
    if (volumesPending_) pump(m);
    Nanos wall = wallNow();
    if (audioDev_ && pacer_.started())
        pacer_.shift(
            drift_.observe(wall, ring_.buffered(), pacer_.wallOf(m.now()) - wall, ring_.starts()));
    const Nanos wake = pacer_.wakeAt(m.now(), next, wall);
    const bool still = pacer_.still(wall);
    gotInput_ = false;
    for (;;) {
        presentIfDue(wall);
        // Input hands control back at once: the machine takes it now rather
        // than at the next event.
        if (wall >= wake || gotInput_) break;
        Nanos until = framePending_ ? std::min(wake, frameDue_) : wake;
        if (overlayDue_) {
            const std::uint64_t ticks = SDL_GetTicks64();
            const std::uint64_t ms = overlayDue_ > ticks ? overlayDue_ - ticks : 0;
            until = std::min(until, wall + static_cast<Nanos>(ms) * kNanosPerMilli);
        }
        Nanos left = until - wall;
        if (still || left >= 2 * kNanosPerMilli) {
            // Wait for input. On a still screen a millisecond more or less does
            // not matter and one wait does; otherwise wake a little early and
            // sleep the rest exactly.
            int ms = static_cast<int>((left + kNanosPerMilli - 1) / kNanosPerMilli);
            if (!still) ms = static_cast<int>(left / kNanosPerMilli) - 1;
            checkInput(m, ms);
            if (paused_) {
                holdWhilePaused(m);
                break;
            }
        } else {
            // Under two milliseconds: sleep the remainder instead of spinning on it.
            std::this_thread::sleep_for(std::chrono::nanoseconds(left));
        }
        wall = wallNow();
    }
}

// A picture made while virtual time ran ahead goes to the window when its time comes.
void SdlHost::presentIfDue(Nanos wall) {
    if (framePending_ && wall >= frameDue_ - kPresentSlack) {
        framePending_ = false;
        redraw();
    } else if (overlayDue_ && SDL_GetTicks64() >= overlayDue_) {
        redraw();  // a message went
    }
}

void SdlHost::pump(Machine &m) {
    if (volumesPending_)
        if (auto *mix = m.findDevice<Mixer>()) {
            const double master = settings_.mute ? 0.0 : settings_.masterVolume / 100.0;
            mix->setVolumes(master * settings_.musicVolume / 100.0,
                            master * settings_.effectsVolume / 100.0);
            volumesPending_ = false;
        }
    Nanos wall = wallNow();
    presentIfDue(wall);
    if (wall - lastPoll_ >= kPollInterval) checkInput(m, 0);
    if (paused_) holdWhilePaused(m);
}

// The window system went away: the game ends as when the window is closed,
// so that what it writes at the end (a recording) is finished.
bool SdlHost::checkDisplayLost(Machine &m) {
    if (!displayLost()) return false;
    if (!closed_) {
        std::fprintf(stderr, "qvx: the connection to the display was lost; ending the game\n");
        quit(m);
    }
    gotInput_ = true;  // the machine takes the quit now
    return true;
}

void SdlHost::poll(Machine &m) {
    if (checkDisplayLost(m)) return;
    lastPoll_ = lastFullPoll_ = wallNow();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(m, e);
    updateTitle(m);
    noteMissingDisc(m);
    // A recording that failed as it ran has stopped by itself.
    if (Recorder *rec = m.findDevice<Recorder>()) {
        if (std::string why = rec->takeFailure(); !why.empty())
            showMessage("Recording stopped: " + why);
        if (rec->recording() != recordMark_) {
            recordMark_ = rec->recording();
            overlay_->setRecording(recordMark_);
            redraw();
        }
    }
}

void SdlHost::checkInput(Machine &m, int timeoutMs) {
    if (checkDisplayLost(m)) return;
    // SDL's own wait and poll read the connection and the device monitors
    // several times a call. Sleeping on the connection alone costs one call;
    // SDL's queue is read when something came (or now and then). With a
    // gamepad open SDL must poll it, so its own wait is used.
    if (displayFd_ < 0 || pad_) {
        SDL_Event e;
        if (timeoutMs > 0 ? SDL_WaitEventTimeout(&e, timeoutMs) : SDL_PollEvent(&e)) handle(m, e);
        poll(m);
        return;
    }
    pollfd p{displayFd_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    Nanos wall = wallNow();
    if (ready != 0 || wall - lastFullPoll_ >= kQuietPollInterval)
        poll(m);
    else
        lastPoll_ = wall;
}

void SdlHost::presentFrame(Machine &m, const FrameView &frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < static_cast<std::size_t>(frame.width) * frame.height)
        return;
    // A picture made while virtual time runs ahead is shown when the wall
    // clock reaches it; one still waiting is shown first, so none is lost.
    Nanos wall = wallNow();
    // Pictures that follow each other quickly (a stream) bring back exact
    // pacing; a slow animation keeps the still screen's long sleeps, its
    // frames still shown when their time comes.
    if (wall - lastFrameWall_ < kQuickFrames) pacer_.activity(wall);
    lastFrameWall_ = wall;
    if (framePending_) redraw();
    frameW_ = frame.width;
    frameH_ = frame.height;
    lastFrame_.assign(frame.pixels.begin(), frame.pixels.begin() + frame.width * frame.height);
    ++frameGen_;
    Nanos due = pacer_.started() ? pacer_.wallOf(m.now()) : wall;
    framePending_ = due - wall > kPresentSlack;
    frameDue_ = due;
    if (!framePending_) redraw();
}

void SdlHost::consoleText(std::string_view text) {
    writeConsoleToStdout(text);
}

}  // namespace vpc
