#include "platform/host/sdl/sdl_host.h"

#include <imgui.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/host/host_input.h"
#include "platform/host/menu/save_file.h"
#include "platform/host/png.h"
#include "platform/host/quick_save.h"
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

// The window size of the time before the settings file held it.
void loadOldWindowSize(Settings &s) {
    std::filesystem::path old;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        old = std::filesystem::path(x) / "qvx" / "window.conf";
    else if (const char *h = std::getenv("HOME"); h && *h)
        old = std::filesystem::path(h) / ".config" / "qvx" / "window.conf";
    std::ifstream in(old);
    int a = 0, b = 0;
    if (in >> a >> b && a >= 320 && b >= 200 && a <= 16384 && b <= 16384) {
        s.windowWidth = a;
        s.windowHeight = b;
    }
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
    if (!hadFile) loadOldWindowSize(fileSettings_);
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
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "qvx: no display (%s); running headless\n", SDL_GetError());
        return false;
    }
    perfFreq_ = SDL_GetPerformanceFrequency();
    int w = settings_.windowWidth, h = settings_.windowHeight;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("QVX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        std::fprintf(stderr, "qvx: cannot open a window (%s); running headless\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, sharp_ ? "nearest" : "linear");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        std::fprintf(stderr, "qvx: cannot draw in the window (%s); running headless\n",
                     SDL_GetError());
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

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = &SdlHost::audioCallback;
        want.userdata = this;
        audioDev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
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
    if (window_ && !fullscreen_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w != fileSettings_.windowWidth || h != fileSettings_.windowHeight) {
            settings_.windowWidth = w;
            settings_.windowHeight = h;
            writeSettingsFile();
        }
    }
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
}

void SdlHost::poll(Machine &m) {
    lastPoll_ = lastFullPoll_ = wallNow();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(m, e);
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
            if (hostKeyEvent(m, e.key.keysym, down)) break;
            if (auto k = pcKeyFor(sc))
                perform(m, router_.key(m, ScanKey{k->code, k->extended}, down));
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                router_.releaseAll(m);
                hostReleaseAllKeys(m);
                if (settings_.pauseOnFocusLoss) pauseUntilFocus(m);
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw();
            break;
        case SDL_MOUSEMOTION: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            Rect dest = aspect_ ? fitPicture(ww, wh, frameW_, frameH_, scale_)
                                : fitPicture(ww, wh, frameW_, frameH_, scale_, frameW_, frameH_);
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
    if (sc == SDL_SCANCODE_F5 && ctrl) {
        if (down) runMenu(m, MenuPage::Main);
        return true;
    }
    return false;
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
            if (quickSave(slot, message))
                showMessage(message);
            else
                showMessage("Could not save: " + message);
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
    if (menu_ && menu_->isOpen()) return;
    // Whatever the game holds down is let go: it sees nothing of what the menu uses.
    router_.releaseAll(m);
    hostReleaseAllKeys(m);
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, 1);
    SDL_ShowCursor(SDL_ENABLE);
    menu_.reset();
    slots_.emplace(saveDirectory(), gameSaveHooks());
    menu_.emplace(*slots_, settings_);
    menuView_->forget();
    menu_->open(page);
    redraw();
    while (menu_->isOpen()) {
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
    redraw();  // once more without it, so ImGui lets go of the keyboard
    SDL_ShowCursor(SDL_DISABLE);
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, 0);
    pacer_.activity(wallNow());
    lastFullPoll_ = lastPoll_ = 0;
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

void SdlHost::pauseUntilFocus(Machine &m) {
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, 1);
    overlay_->setPaused(true);
    redraw();
    bool paused = true;
    while (paused) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (e.type == SDL_QUIT) {
            quit(m);
            paused = false;
        } else if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) paused = false;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw();
        }
    }
    overlay_->setPaused(false);
    redraw();
    if (audioDev_) SDL_PauseAudioDevice(audioDev_, 0);
    pacer_.activity(wallNow());
}

// Closing the window ends the game as Ctrl+Esc does, through its own exit path.
void SdlHost::quit(Machine &m) {
    hostKey(m, PcKey{0x1D, false}, true);
    hostKey(m, PcKey{0x01, false}, true);
    hostKey(m, PcKey{0x01, false}, false);
    hostKey(m, PcKey{0x1D, false}, false);
    m.requestQuit();
}

void SdlHost::applySettings() {
    scale_ = settings_.scaling == Scaling::Integer ? ScaleMode::Integer : ScaleMode::Smooth;
    sharp_ = settings_.scaling != Scaling::Smooth;
    aspect_ = settings_.aspectCorrection;
    if (texture_)
        SDL_SetTextureScaleMode(texture_, sharp_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (window_ && settings_.fullscreen != fullscreen_) toggleFullscreen();
    volumesPending_ = true;
}

// The file gets what the player chose; a value the command line gave for
// this run stays out of it unless the menu changed it.
void SdlHost::writeSettingsFile() {
    Settings out = settings_;
    if (options_.fullscreen && out.fullscreen) out.fullscreen = fileSettings_.fullscreen;
    if (!options_.scale.empty() && scalingName(out.scaling) == options_.scale)
        out.scaling = fileSettings_.scaling;
    if (out.soundFont == options_.soundFont && !options_.soundFont.empty())
        out.soundFont = fileSettings_.soundFont;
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
    pacer_.activity(wall);
    if (framePending_) redraw();
    frameW_ = frame.width;
    frameH_ = frame.height;
    lastFrame_.assign(frame.pixels.begin(), frame.pixels.begin() + frame.width * frame.height);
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
        if (!texture_ || texW_ != frameW_ || texH_ != frameH_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, frameW_, frameH_);
            texW_ = frameW_;
            texH_ = frameH_;
            if (texture_)
                SDL_SetTextureScaleMode(texture_,
                                        sharp_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        }
        if (texture_) {
            SDL_UpdateTexture(texture_, nullptr, lastFrame_.data(), frameW_ * 4);
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);  // pixels, on high-DPI screens too
            Rect r = aspect_ ? fitPicture(ow, oh, frameW_, frameH_, scale_)
                             : fitPicture(ow, oh, frameW_, frameH_, scale_, frameW_, frameH_);
            SDL_Rect dst{r.x, r.y, r.w, r.h};
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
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

void SdlHost::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw();
}

static std::filesystem::path screenshotDir() {
    if (const char *x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::filesystem::path(x) / "qvx" / "screenshots";
    if (const char *h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / "qvx" / "screenshots";
    return {};
}

void SdlHost::saveScreenshot() {
    if (lastFrame_.empty()) return;
    auto dir = screenshotDir();
    std::error_code ec;
    if (dir.empty() || (std::filesystem::create_directories(dir, ec), ec)) {
        showMessage("Could not save the screenshot: " +
                    (dir.empty() ? std::string("no folder for screenshots") : ec.message()));
        return;
    }
    // qvx-0001.png, qvx-0002.png, ...: the first free number.
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "qvx-%04d.png", n);
        auto path = dir / name;
        if (std::filesystem::exists(path)) continue;
        FrameView f{frameW_, frameH_, lastFrame_};
        if (writePng(path.string(), f)) {
            std::fprintf(stderr, "qvx: screenshot saved as %s\n", path.string().c_str());
            showMessage(std::string("Screenshot saved: ") + name);
        } else {
            showMessage("Could not save the screenshot: cannot write " + path.string());
        }
        return;
    }
}

void SdlHost::consoleText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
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
