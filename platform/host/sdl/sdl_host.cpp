#include "platform/host/sdl/sdl_host.h"

#include <fcntl.h>
#include <imgui.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/host/console_text.h"
#include "platform/host/data_dir.h"
#include "platform/host/host_input.h"
#include "platform/host/menu/save_file.h"
#include "platform/host/png.h"
#include "platform/host/quick_save.h"
#include "platform/host/record/recorder.h"
#include "platform/host/screenshot_scale.h"
#include "platform/host/sdl/display_fd.h"
#include "platform/host/sdl/scancodes.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/mixer.h"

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
// While the game is busy, input is looked for at most this often.
constexpr Nanos kPollInterval = 2 * kNanosPerMilli;
// While the window system's connection is quiet, SDL's queue is still read
// this often, for what does not come through it (gamepads plugged in).
constexpr Nanos kQuietPollInterval = 100 * kNanosPerMilli;
// A picture due within this much of the wall clock is shown at once.
constexpr Nanos kPresentSlack = kNanosPerMilli;
// Pictures closer together than this (more than 6 a second) keep exact pacing.
constexpr Nanos kQuickFrames = 160 * kNanosPerMilli;
// The first window: a whole multiple of this within this share of the desktop.
constexpr int kBaseW = 320, kBaseH = 240;
constexpr int kDesktopPercent = 80;
constexpr int kVolumeStep = 10;  // percent
constexpr const char *kLastScreenLine = "Press any key or close the window.";

// The video drivers SDL falls back to when no display answers: they show nothing.
bool showsNothing(const char *driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void noDisplay(const HostOptions &o, const char *why) {
    if (o.window)
        std::fprintf(stderr, "qvx: no display (%s); --window needs one\n", why);
    else
        std::fprintf(stderr, "qvx: no display (%s); running headless\n", why);
}

// SDL's and ALSA's own complaints go to standard error while the sound
// device is probed; the host says in one line what came of it.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

  private:
    int saved_ = -1;
};

// window.conf, the window's file of the time before qvx.ini: "WIDTH HEIGHT
// [FULLSCREEN]". Read once, when there is no qvx.ini yet.
void loadOldWindowFile(Settings &s) {
    std::filesystem::path old;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        old = std::filesystem::path(x) / "qvx" / "window.conf";
    else if (const char *h = std::getenv("HOME"); h && *h)
        old = std::filesystem::path(h) / ".config" / "qvx" / "window.conf";
    std::ifstream in(old);
    int a = 0, b = 0, f = 0;
    if (!(in >> a >> b) || a < kBaseW || b < 200 || a > 16384 || b > 16384) return;
    s.windowWidth = a;
    s.windowHeight = b;
    if (in >> f) s.fullscreen = f != 0;
}

// The largest whole multiple of 320 x 240 within 80% of the usable desktop.
void firstWindowSize(int &w, int &h) {
    SDL_Rect r{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
    const int k = std::max(
        1, std::min(r.w * kDesktopPercent / 100 / kBaseW, r.h * kDesktopPercent / 100 / kBaseH));
    w = k * kBaseW;
    h = k * kBaseH;
}

// The icon, made by scripts/make-icon.sh at build time.
void setIcon(SDL_Window *window) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!readPng(QVX_BINARY_DIR "/icon/qvx.png", w, h, px)) return;
    for (auto &p : px) p |= 0xFF000000u;
    SDL_Surface *s =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

// Makes `tex` a w x h texture unless it already is one (tw x th).
void sizeTexture(SDL_Renderer *r, SDL_Texture *&tex, int &tw, int &th, int w, int h, int access) {
    if (tex && tw == w && th == h) return;
    if (tex) SDL_DestroyTexture(tex);
    tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, w, h);
    tw = w;
    th = h;
}

ScaleMode scaleModeOf(Scaling s) {
    switch (s) {
        case Scaling::Smooth:
            return ScaleMode::Smooth;
        case Scaling::Integer:
            return ScaleMode::Integer;
        case Scaling::Sharp:
            break;
    }
    return ScaleMode::Sharp;
}

// The game pad's buttons by the key mapper's names.
const char *padButtonName(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return "PadA";
        case SDL_CONTROLLER_BUTTON_B:
            return "PadB";
        case SDL_CONTROLLER_BUTTON_X:
            return "PadX";
        case SDL_CONTROLLER_BUTTON_Y:
            return "PadY";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "PadBack";
        case SDL_CONTROLLER_BUTTON_START:
            return "PadStart";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "PadL";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "PadR";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "PadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "PadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "PadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "PadRight";
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<Host> SdlHost::create(const HostOptions &options) {
    std::unique_ptr<SdlHost> h(new SdlHost(options));
    if (!h->open()) return nullptr;
    return h;
}

SdlHost::SdlHost(const HostOptions &options) : options_(options) {
    std::vector<std::string> warnings;
    const auto path = settingsPath();
    std::error_code ec;
    const bool hadFile = !path.empty() && std::filesystem::exists(path, ec);
    fileSettings_ = readSettings(path, warnings);
    if (!hadFile) loadOldWindowFile(fileSettings_);
    for (const auto &w : warnings) std::fprintf(stderr, "qvx: %s\n", w.c_str());
    settings_ = withCommandLine(fileSettings_, options);
    // The synth and SoundFont of the settings reach the sound card through
    // the run's host options (the command line's SoundFont first).
    HostOptions run = hostOptions();
    if (run.soundFont.empty()) run.soundFont = settings_.soundFont;
    run.midiSynth = settings_.synth == MusicSynth::Fm            ? "fm"
                    : settings_.synth == MusicSynth::GeneralMidi ? "gm"
                                                                 : "";
    setHostOptions(run);
    fullscreen_ = settings_.fullscreen;
    applySettings();
}

bool SdlHost::open() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's class on X11 (what desktops group windows and find icons by).
    setenv("SDL_VIDEO_X11_WMCLASS", "qvx", 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "QVX");
    bool videoUp = false;
    {
        // Drivers that find no display say so on standard error (Wayland's
        // "XDG_RUNTIME_DIR is invalid"); the host says it once, below.
        QuietStderr quiet;
        videoUp = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }
    if (!videoUp) {
        const char *d = std::getenv("SDL_VIDEODRIVER");
        noDisplay(options_, d && *d ? d : "none");
        return false;
    }
    // Without a display SDL falls back to drivers that open windows nobody sees.
    if (const char *d = SDL_GetCurrentVideoDriver(); !d || showsNothing(d)) {
        noDisplay(options_, d ? d : "none");
        SDL_Quit();
        return false;
    }
    perfFreq_ = SDL_GetPerformanceFrequency();
    int w = settings_.windowWidth, h = settings_.windowHeight;
    if (w <= 0 || h <= 0) {
        firstWindowSize(w, h);
    } else {
        // A remembered size still fits the desktop it opens on.
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
            w = std::clamp(w, kBaseW, std::max(kBaseW, r.w));
            h = std::clamp(h, kBaseH, std::max(kBaseH, r.h));
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(titleFor(nullptr).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        noDisplay(options_, SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kBaseW, kBaseH);
    windowedW_ = w;
    windowedH_ = h;
    setIcon(window_);
    // Vsync where the renderer offers it; the clock never comes from presenting.
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        noDisplay(options_, SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    overlay_ = std::make_unique<Overlay>(window_, renderer_);
    menuView_ = std::make_unique<MenuView>(renderer_);
    setSavePictureSource([this] {
        return makeSavePicture(FrameView{frameW_, frameH_, lastFrame_});
    });
    displayFd_ = displayFd(window_);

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
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "qvx: no gamepad support (%s)\n", SDL_GetError());
    } else {
        for (int i = 0; i < SDL_NumJoysticks() && !padAtStart_; ++i)
            padAtStart_ = SDL_IsGameController(i);
    }
    redraw();
    return true;
}

SdlHost::~SdlHost() {
    setSavePictureSource(nullptr);
    menuView_.reset();
    overlay_.reset();
    if (audioDev_) SDL_CloseAudioDevice(audioDev_);
    if (pad_) SDL_GameControllerClose(pad_);
    // The window's size out of fullscreen and whether it was fullscreen are
    // remembered for the next run.
    if (window_ &&
        (windowedW_ != fileSettings_.windowWidth || windowedH_ != fileSettings_.windowHeight ||
         fullscreen_ != fileSettings_.fullscreen)) {
        settings_.windowWidth = windowedW_;
        settings_.windowHeight = windowedH_;
        settings_.fullscreen = fullscreen_;
        writeSettingsFile();
    }
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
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

void SdlHost::poll(Machine &m) {
    lastPoll_ = lastFullPoll_ = wallNow();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(m, e);
    updateTitle(m);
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

void SdlHost::handle(Machine &m, const SDL_Event &e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            gotInput_ = true;
            pacer_.activity(wallNow());
            break;
        default:
            break;
    }
    if (overlay_->processEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT:
            quit(m);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            if (e.key.repeat) break;  // the virtual keyboard makes its own typematic repeats
            SDL_Scancode sc = e.key.keysym.scancode;
            if (!down && sc == swallowKeyUp_) {
                swallowKeyUp_ = SDL_SCANCODE_UNKNOWN;  // the key that ended a pause
                break;
            }
            if (hostKeyEvent(m, e.key.keysym, down)) break;
            if (auto k = pcKeyFor(sc))
                perform(m, router_.key(m, ScanKey{k->code, k->extended}, down));
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                router_.releaseAll(m);
                hostReleaseAllKeys(m);
                if (settings_.pauseOnFocusLoss && !paused_ && !ending_) {
                    paused_ = true;
                    pausedByFocus_ = true;
                }
            }
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen_) {
                windowedW_ = e.window.data1;
                windowedH_ = e.window.data2;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw();
            break;
        case SDL_MOUSEMOTION: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            Rect dest = pictureRect(ww, wh);
            if (dest.w > 0 && dest.h > 0) {
                double fx =
                    std::clamp((e.motion.x - dest.x) / static_cast<double>(dest.w), 0.0, 1.0);
                double fy =
                    std::clamp((e.motion.y - dest.y) / static_cast<double>(dest.h), 0.0, 1.0);
                hostMouseMove(m, fx, fy);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            if (b >= 0) hostMouseButton(m, b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!pad_) {
                pad_ = SDL_GameControllerOpen(e.cdevice.which);
                if (pad_) hostStickConnected(m, true);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                hostStickConnected(m, false);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char *name = padButtonName(e.cbutton.button);
                name && settings_.keys.target(name).kind != KeyTarget::Kind::GamePort) {
                perform(m, router_.button(m, name, e.type == SDL_CONTROLLERBUTTONDOWN));
                break;
            }
            [[fallthrough]];
        case SDL_CONTROLLERAXISMOTION:
            if (pad_) {
                auto axis = [&](SDL_GameControllerAxis a) {
                    return SDL_GameControllerGetAxis(pad_, a) * 100 / 32767;
                };
                auto button = [&](SDL_GameControllerButton b) {
                    return SDL_GameControllerGetButton(pad_, b) != 0;
                };
                int x = axis(SDL_CONTROLLER_AXIS_LEFTX), y = axis(SDL_CONTROLLER_AXIS_LEFTY);
                // A button bound elsewhere leaves the game port alone.
                auto port = [&](SDL_GameControllerButton b) {
                    return button(b) && settings_.keys.target(padButtonName(b)).kind ==
                                            KeyTarget::Kind::GamePort;
                };
                if (port(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) x = -100;
                if (port(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) x = 100;
                if (port(SDL_CONTROLLER_BUTTON_DPAD_UP)) y = -100;
                if (port(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) y = 100;
                hostStick(m, std::clamp(x, -100, 100), std::clamp(y, -100, 100));
                hostStickButtons(m, port(SDL_CONTROLLER_BUTTON_A), port(SDL_CONTROLLER_BUTTON_B));
            }
            break;
        default:
            break;
    }
}

bool SdlHost::hostKeyEvent(Machine &m, const SDL_Keysym &key, bool down) {
    const SDL_Scancode sc = key.scancode;
    const bool ctrl = key.mod & KMOD_CTRL, alt = key.mod & KMOD_ALT;
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && alt) {
        if (down) toggleFullscreen();
        return true;
    }
    if (sc == SDL_SCANCODE_F11) {
        if (down) toggleFullscreen();
        return true;
    }
    if (sc == SDL_SCANCODE_F4 && ctrl) {
        if (down) changeDisc(m);
        return true;
    }
    if (sc == SDL_SCANCODE_F12 && ctrl) {
        if (down) toggleRecording(m);
        return true;
    }
    if (sc == SDL_SCANCODE_F5 && ctrl) {
        if (down) runMenu(m, MenuPage::Main);
        return true;
    }
    if (sc == SDL_SCANCODE_PAUSE || (sc == SDL_SCANCODE_P && ctrl)) {
        if (down && !ending_) paused_ = true;
        return true;
    }
    if (ctrl && (sc == SDL_SCANCODE_UP || sc == SDL_SCANCODE_DOWN)) {
        if (down) changeVolume(sc == SDL_SCANCODE_UP ? kVolumeStep : -kVolumeStep, false);
        return true;
    }
    if (ctrl && sc == SDL_SCANCODE_M) {
        if (down) changeVolume(0, true);
        return true;
    }
    return false;
}

// The master volume of the settings, as the menu's Options page has it: the
// mixer applies it to the window's sound only, never to --capture-audio.
void SdlHost::changeVolume(int step, bool toggleMute) {
    if (toggleMute) {
        settings_.mute = !settings_.mute;
    } else {
        settings_.masterVolume = std::clamp(settings_.masterVolume + step, 0, 100);
        settings_.mute = false;
    }
    volumesPending_ = true;
    writeSettingsFile();
    const std::string level = std::to_string(settings_.masterVolume) + " %";
    if (!toggleMute)
        showMessage("Volume " + level);
    else
        showMessage(settings_.mute ? "Sound off" : "Sound on, volume " + level);
}

void SdlHost::perform(Machine &m, HostAction a) {
    const int slot = settings_.quickSlot;
    std::string message;
    switch (a) {
        case HostAction::None:
            break;
        case HostAction::Menu:
            runMenu(m, MenuPage::Main);
            break;
        case HostAction::KeysPage:
            runMenu(m, MenuPage::Keys);
            break;
        case HostAction::QuickSave:
            showMessage(quickSave(slot, message) ? message : "Could not save: " + message);
            break;
        case HostAction::QuickLoad:
            quickLoad(slot, message);
            showMessage(message);
            break;
        case HostAction::Screenshot:
            saveScreenshot();
            break;
        case HostAction::Fullscreen:
            toggleFullscreen();
            break;
        case HostAction::NextDisc:
            changeDisc(m);
            break;
    }
}

void SdlHost::runMenu(Machine &m, MenuPage page) {
    if ((menu_ && menu_->isOpen()) || ending_) return;
    // Whatever the game holds down is let go: it sees nothing of what the menu uses.
    suspend(m);
    SDL_ShowCursor(SDL_ENABLE);
    menu_.reset();
    slots_.emplace(saveDirectory(), gameSaveHooks());
    menu_.emplace(*slots_, settings_);
    menuView_->forget();
    menu_->open(page);
    redraw();
    while (menu_->isOpen() && !quitSignalPending()) {
        SDL_Event e;
        // One event a frame: this ImGui reads keys as held or not at each
        // frame, so a press and release in one frame would be lost.
        if (SDL_WaitEventTimeout(&e, 100)) menuEvent(m, e);
        if (menu_->takeSettingsChange()) {
            applySettings();
            writeSettingsFile();
        }
        if (menu_->quitConfirmed()) {
            menu_->close();
            quit(m);
        }
        redraw();
    }
    if (menu_->isOpen()) menu_->close();  // a quit signal came
    redraw();                             // once more without it, so ImGui lets go of the keyboard
    SDL_ShowCursor(SDL_DISABLE);
    resume();
}

void SdlHost::menuEvent(Machine &m, const SDL_Event &e) {
    switch (e.type) {
        case SDL_QUIT:
            menu_->close();
            quit(m);
            return;
        case SDL_KEYDOWN:
            // Esc goes back a page, unless it ends the typing of a name.
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && !e.key.repeat &&
                !ImGui::IsAnyItemActive()) {
                menu_->back();
                return;
            }
            [[fallthrough]];
        case SDL_KEYUP:
            // ImGui of this version activates with Space only; Enter does the same here,
            // except while a name is typed, where it ends the typing.
            if ((e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                 e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                (e.type == SDL_KEYDOWN ? !ImGui::IsAnyItemActive() : enterAsSpace_)) {
                enterAsSpace_ = e.type == SDL_KEYDOWN;
                SDL_Event space = e;
                space.key.keysym.scancode = SDL_SCANCODE_SPACE;
                space.key.keysym.sym = SDLK_SPACE;
                overlay_->processEvent(space);
                return;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) {
                menu_->back();
                return;
            }
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
                menu_->close();
                return;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            handle(m, e);
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) menuView_->forget();
            break;
        default:
            break;
    }
    overlay_->processEvent(e);
}

void SdlHost::suspend(Machine &m) {
    if (held_++ > 0) return;  // the menu opened from the pause
    router_.releaseAll(m);
    hostReleaseAllKeys(m);
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, 1);
    heldSince_ = wallNow();
}

// Virtual time stood still: the wall clock it follows moves on by the time
// the wait took, so the game goes on where it was rather than catching up.
void SdlHost::resume() {
    if (--held_ > 0) return;
    const Nanos now = wallNow();
    if (pacer_.started()) pacer_.shift(-(now - heldSince_));
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, 0);
    pacer_.activity(now);
    lastFullPoll_ = lastPoll_ = 0;
    gotInput_ = true;
}

// Virtual time stands still: the machine is not given control until the
// pause ends.
void SdlHost::holdWhilePaused(Machine &m) {
    suspend(m);
    overlay_->setPaused(true);
    redraw();
    while (paused_ && !quitSignalPending()) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, overlayDue_ ? 100 : 1000)) {
            presentIfDue(wallNow());
            continue;
        }
        if (overlay_->processEvent(e)) continue;
        switch (e.type) {
            case SDL_QUIT:
                paused_ = false;
                handle(m, e);
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (isModifier(e.key.keysym.scancode)) break;
                // Host keys work in the pause (volume, screenshots); any other
                // key ends it and reaches the game no further.
                if (hostKeyEvent(m, e.key.keysym, true)) break;
                if (boundAction(e.key.keysym.scancode) == HostAction::Screenshot) {
                    saveScreenshot();
                    break;
                }
                paused_ = false;
                swallowKeyUp_ = e.key.keysym.scancode;
                break;
            case SDL_MOUSEBUTTONDOWN:
                paused_ = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && pausedByFocus_)
                    paused_ = false;
                else
                    handle(m, e);
                break;
            default:
                break;
        }
    }
    paused_ = pausedByFocus_ = false;
    overlay_->setPaused(false);
    redraw();
    resume();
}

HostAction SdlHost::boundAction(SDL_Scancode sc) const {
    const auto k = pcKeyFor(sc);
    if (!k) return HostAction::None;
    const std::string name = keySourceName(ScanKey{k->code, k->extended});
    if (name.empty()) return HostAction::None;
    const KeyTarget t = settings_.keys.target(name);
    return t.kind == KeyTarget::Kind::Action ? t.action : HostAction::None;
}

bool SdlHost::isModifier(SDL_Scancode sc) {
    return sc == SDL_SCANCODE_LCTRL || sc == SDL_SCANCODE_RCTRL || sc == SDL_SCANCODE_LSHIFT ||
           sc == SDL_SCANCODE_RSHIFT || sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT ||
           sc == SDL_SCANCODE_LGUI || sc == SDL_SCANCODE_RGUI;
}

std::string SdlHost::titleFor(Machine *m) const {
    if (options_.program == "qvxinstall") return "QVX Install";
    std::string t = "QVX";
    Dos *dos = m ? m->findDevice<Dos>() : nullptr;
    if (!dos || !dos->mounted('D')) return t;
    const std::string label = dos->volumeLabel('D');
    if (!label.empty()) t += " \u2014 " + label;
    if (const std::size_t n = dos->discCount('D'); n > 1)
        t += " (disc " + std::to_string(dos->currentDisc('D') + 1) + " of " + std::to_string(n) +
             ")";
    return t;
}

void SdlHost::updateTitle(Machine &m) {
    std::string t = titleFor(&m);
    if (t == title_) return;
    title_ = std::move(t);
    // X11 takes a UTF-8 title (the dash) only under a UTF-8 character type;
    // the program runs in the C locale, which stays for everything else.
    const char *was = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = was ? was : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window_, title_.c_str());
    std::setlocale(LC_CTYPE, previous.c_str());
}

void SdlHost::programEnded(Machine &m) {
    // Closing the window, a quit signal or the script's quit end it all.
    if (closed_ || options_.exitOnEnd || m.quitRequested() || quitSignalPending()) return;
    ending_ = true;
    paused_ = false;
    // The last text reaches the screen at the next retraces.
    try {
        const Nanos until = m.now() + 50 * kNanosPerMilli;
        while (m.now() < until && !closed_) m.idle();
    } catch (...) {
        // A time limit reached here ends nothing more than this wait.
    }
    if (closed_) return;
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, 1);
    framePending_ = false;
    overlay_->setFooter(kLastScreenLine);
    redraw();
    // Keys held as the program ended (Ctrl of Ctrl+Esc) are let go first;
    // a key pressed now, a click or closing the window ends the wait.
    while (!quitSignalPending()) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, overlayDue_ ? 100 : 1000)) {
            presentIfDue(wallNow());
            continue;
        }
        if (overlay_->processEvent(e)) continue;
        if (e.type == SDL_QUIT || e.type == SDL_MOUSEBUTTONDOWN) break;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            if (isModifier(e.key.keysym.scancode)) continue;
            const SDL_Scancode sc = e.key.keysym.scancode;
            // Fullscreen and screenshots still work on the last screen.
            if (boundAction(sc) == HostAction::Screenshot) {
                saveScreenshot();
                continue;
            }
            if (sc == SDL_SCANCODE_F11 ||
                ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) &&
                 (e.key.keysym.mod & KMOD_ALT))) {
                hostKeyEvent(m, e.key.keysym, true);
                continue;
            }
            break;
        }
        if (e.type == SDL_WINDOWEVENT) handle(m, e);
    }
    overlay_->setFooter({});
}

// Closing the window ends the game as Ctrl+Esc does, through its own exit path.
void SdlHost::quit(Machine &m) {
    closed_ = true;
    hostKey(m, PcKey{0x1D, false}, true);
    hostKey(m, PcKey{0x01, false}, true);
    hostKey(m, PcKey{0x01, false}, false);
    hostKey(m, PcKey{0x1D, false}, false);
    m.requestQuit();
}

void SdlHost::applySettings() {
    scale_ = scaleModeOf(settings_.scaling);
    aspect_ = settings_.aspectCorrection;
    if (window_ && settings_.fullscreen != fullscreen_) toggleFullscreen();
    volumesPending_ = true;
}

// The file gets what the player chose; a value the command line gave for
// this run stays out of it unless the menu changed it.
void SdlHost::writeSettingsFile() {
    const Settings out = settingsToKeep(settings_, fileSettings_, options_);
    std::string error;
    if (writeSettings(settingsPath(), out, error))
        fileSettings_ = out;
    else
        std::fprintf(stderr, "qvx: settings not saved: %s\n", error.c_str());
}

// Ctrl+F4: the next disc of D:'s set goes into the drive.
void SdlHost::changeDisc(Machine &m) {
    auto &dos = m.device<Dos>();
    const std::size_t n = dos.discCount('D');
    if (n < 2) {
        showMessage("Drive D: has no other disc");
        return;
    }
    const std::size_t next = (dos.currentDisc('D') + 1) % n;
    dos.changeDisc('D', next);
    showMessage("Disc " + std::to_string(next + 1) + " of " + std::to_string(n) +
                " is in drive D:");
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

void SdlHost::showMessage(std::string text) {
    if (!settings_.messages) {
        std::fprintf(stderr, "qvx: %s\n", text.c_str());
        return;
    }
    overlay_->showMessage(std::move(text));
    redraw();
}

void SdlHost::redraw() {
    if (!renderer_) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (!lastFrame_.empty()) {
        sizeTexture(renderer_, texture_, texW_, texH_, frameW_, frameH_,
                    SDL_TEXTUREACCESS_STREAMING);
        if (texture_) {
            SDL_UpdateTexture(texture_, nullptr, lastFrame_.data(), frameW_ * 4);
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);  // pixels, on high-DPI screens too
            Rect r = pictureRect(ow, oh);
            SDL_Rect dst{r.x, r.y, r.w, r.h};
            drawPicture(r.w, r.h, dst);
        }
    }
    overlay_->beginFrame();
    if (menu_) menuView_->draw(*menu_, ImGui::GetFontSize());
    overlay_->endFrame();
    overlayDue_ = overlay_->changesAt();
    SDL_RenderPresent(renderer_);
    // Drawing may have read events off the connection into SDL's queue.
    lastFullPoll_ = 0;
    lastPoll_ = 0;
}

// Where the picture goes in a w x h window: 4:3, or the frame buffer's own
// shape with the aspect correction off.
Rect SdlHost::pictureRect(int w, int h) const {
    return aspect_ ? fitPicture(w, h, frameW_, frameH_, scale_)
                   : fitPicture(w, h, frameW_, frameH_, scale_, frameW_, frameH_);
}

// Sharp: the picture is first enlarged by whole factors with nearest
// neighbour (as large as fits the final size), then scaled linearly the rest
// of the way, so each pixel keeps an even width and only its edges blend.
void SdlHost::drawPicture(int w, int h, const SDL_Rect &dst) {
    // Integer scaling that found no whole factors is drawn sharp.
    const bool whole = scale_ == ScaleMode::Integer && w % frameW_ == 0 && h % frameH_ == 0;
    if (scale_ == ScaleMode::Smooth || whole) {
        SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        return;
    }
    const int kx = std::max(1, w / frameW_), ky = std::max(1, h / frameH_);
    const int pw = frameW_ * kx, ph = frameH_ * ky;
    const bool resized = !prescaled_ || preW_ != pw || preH_ != ph;
    sizeTexture(renderer_, prescaled_, preW_, preH_, pw, ph, SDL_TEXTUREACCESS_STREAMING);
    if (!prescaled_) {
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        return;
    }
    // The whole-factor copy is made on the CPU, once per new picture: a
    // render-target pass costs far more on a software GL.
    if (resized || prescaledGen_ != frameGen_) {
        void *mem = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(prescaled_, nullptr, &mem, &pitch) == 0) {
            for (int y = 0; y < frameH_; ++y) {
                const std::uint32_t *src =
                    lastFrame_.data() + static_cast<std::size_t>(y) * frameW_;
                auto *row = reinterpret_cast<std::uint32_t *>(
                    static_cast<std::uint8_t *>(mem) + static_cast<std::size_t>(y) * ky * pitch);
                for (int x = 0; x < frameW_; ++x) std::fill_n(row + x * kx, kx, src[x]);
                for (int r = 1; r < ky; ++r)
                    std::memcpy(static_cast<std::uint8_t *>(mem) +
                                    (static_cast<std::size_t>(y) * ky + r) * pitch,
                                row, static_cast<std::size_t>(pw) * 4);
            }
            SDL_UnlockTexture(prescaled_);
        }
        prescaledGen_ = frameGen_;
    }
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &dst);
}

void SdlHost::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    settings_.fullscreen = fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw();
}

// $XDG_DATA_HOME/qvx/NAME (or ~/.local/share/qvx/NAME).
static std::filesystem::path dataDir(const char *name) {
    const std::filesystem::path base = userDataHome();
    return base.empty() ? base : base / "qvx" / name;
}

// The first free name of qvx-0001.EXT, qvx-0002.EXT, ... in the data folder
// `kind` (made if need be); empty, with `error`, when there is none.
static std::filesystem::path freeDataFile(const char *kind, const char *ext, std::string &error) {
    const auto dir = dataDir(kind);
    std::error_code ec;
    if (dir.empty()) {
        error = std::string("no folder for ") + kind + " (neither XDG_DATA_HOME nor HOME is set)";
        return {};
    }
    if (std::filesystem::create_directories(dir, ec), ec) {
        error = dir.string() + ": " + ec.message();
        return {};
    }
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "qvx-%04d.%s", n, ext);
        auto path = dir / name;
        if (!std::filesystem::exists(path, ec)) return path;
    }
    error = "no free name in " + dir.string();
    return {};
}

// Ctrl+F12: a recording into $XDG_DATA_HOME/qvx/recordings/ starts, or the
// one running stops.
void SdlHost::toggleRecording(Machine &m) {
    Recorder &rec = m.device<Recorder>();
    if (rec.recording()) {
        const std::string name = std::filesystem::path(rec.path()).filename().string();
        const std::string why = rec.stop();
        std::string text;
        if (!why.empty()) {
            text = "Recording stopped: " + why;
        } else {
            text = "Recording saved: " + name;
            if (const std::int64_t n = rec.dropped(); n > 0)
                text +=
                    " (" + std::to_string(n) + (n == 1 ? " picture" : " pictures") + " left out)";
        }
        std::fprintf(stderr, "qvx: %s\n", text.c_str());
        recordMark_ = false;
        overlay_->setRecording(false);
        showMessage(text);
        return;
    }
    std::string error;
    const auto path = freeDataFile("recordings", "mkv", error);
    if (path.empty()) {
        showMessage("Could not record: " + error);
        return;
    }
    RecordOptions o;
    o.path = path.string();
    o.dropWhenBusy = true;  // the game is never held back by the encoder
    if (std::string why; !rec.start(o, why)) {
        showMessage("Could not record: " + why);
        return;
    }
    std::fprintf(stderr, "qvx: recording to %s\n", o.path.c_str());
    recordMark_ = true;
    overlay_->setRecording(true);
    showMessage("Recording to " + path.filename().string());
}

void SdlHost::saveScreenshot() {
    if (lastFrame_.empty()) return;
    std::string error;
    const auto path = freeDataFile("screenshots", "png", error);
    if (path.empty()) {
        showMessage("Could not save the screenshot: " + error);
        return;
    }
    // What the player sees: 4:3 at a whole multiple, unless --screenshot=raw
    // (or the aspect correction is off, and the window shows it so).
    FrameView f{frameW_, frameH_, lastFrame_};
    ScaledPicture seen;
    if (!options_.rawScreenshots && aspect_) {
        seen = aspectScreenshot(f);
        f = FrameView{seen.width, seen.height, seen.pixels};
    }
    if (writePng(path.string(), f)) {
        std::fprintf(stderr, "qvx: screenshot saved as %s\n", path.string().c_str());
        showMessage("Screenshot saved: " + path.filename().string());
    } else {
        showMessage("Could not save the screenshot: cannot write " + path.string());
    }
}

void SdlHost::consoleText(std::string_view text) {
    writeConsoleToStdout(text);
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
