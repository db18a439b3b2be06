// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's events: keys, mouse, gamepads and the window's own
// events, routed to the game or to the host's actions.
#include <algorithm>
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/host/host_input.h"
#include "platform/host/quick_save.h"
#include "platform/host/sdl/scancodes.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

// Turns SDL events into game input or host actions. The handle method takes one event at a time:
// it marks player input for the pacer, drops what the menu or a pause still holds, tries the fixed
// shortcuts in hostKeyEvent, and passes the rest to router_, whose answer goes to perform. Pad
// input takes either the router or the game port, depending on the settings. The waits in the menu
// and the pause use handle and hostKeyEvent too, and share the held-key and held-button records
// with them.
constexpr int kVolumeStep = 10;  // percent

}  // namespace

// Opens no pad: it only records whether a game controller was there at the start. SDL reports pads
// already plugged in as added devices, and handle opens one then. Failure is not fatal, the game
// just runs without a pad.
void SdlHost::openPads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "qvx: no gamepad support (%s)\n", SDL_GetError());
    } else {
        for (int i = 0; i < SDL_NumJoysticks() && !padAtStart_; ++i)
            padAtStart_ = SDL_IsGameController(i);
    }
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
    // The overlay takes input only while the menu is open; it follows the
    // window's focus and size all the time.
    if (e.type == SDL_WINDOWEVENT) overlay_->processEvent(e);
    switch (e.type) {
        case SDL_QUIT:
            quit(m);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            // Leaving before the held-key test matters: a repeat of a key still held from the menu
            // must not clear its mark.
            if (e.key.repeat) break;  // the virtual keyboard makes its own typematic repeats
            SDL_Scancode sc = e.key.keysym.scancode;
            // The mark is cleared on either edge. When Enter chose Resume in the menu, its release
            // lands here and is swallowed. A press instead means that the release was missed, so
            // it counts as a new press and goes on.
            if (keysHeldByHost_.test(sc)) {
                // Pressed in the menu or to end a pause: the game never saw it go down.
                keysHeldByHost_.reset(sc);
                if (!down) break;
            }
            // Shortcuts come before the router, so Ctrl+F5 opens the menu and never reaches what
            // F5 alone is bound to.
            if (hostKeyEvent(m, e.key.keysym, down)) break;
            if (auto k = pcKeyFor(sc))
                perform(m, router_.key(m, ScanKey{k->code, k->extended}, down));
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Releases made in another window do not arrive here, so whatever is down is let
                // go now, or the game would see it held on.
                router_.releaseAll(m);
                hostReleaseAllKeys(m);
                // pausedByFocus_ lets the returning focus end the pause. It is not set when the
                // player had already paused, so such a pause outlasts a change of window.
                if (settings_.pauseOnFocusLoss && !paused_ && !ending_) {
                    paused_ = true;
                    pausedByFocus_ = true;
                }
            }
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen_) {
                // The minimum size is a hint a window manager may not follow
                // (nor is there always one): a smaller window grows back.
                const int w = e.window.data1, h = e.window.data2;
                // Only the side that is too short grows. The size is not remembered here, since
                // the resize brings its own size event, which stores it. Fullscreen sizes are kept
                // out, so the windowed size survives for the way back.
                if (w < kMinWidth || h < kMinHeight)
                    SDL_SetWindowSize(window_, std::max(w, kMinWidth), std::max(h, kMinHeight));
                else
                    windowedW_ = w, windowedH_ = h;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw();
            break;
        case SDL_MOUSEMOTION: {
            // Motion events use window coordinates, which can differ from output pixels on a
            // high-density display, so the picture is placed by the window's size.
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            Rect dest = pictureRect(ww, wh);
            if (dest.w > 0 && dest.h > 0) {
                // With the picture at x 80 and 640 wide, a pointer at 400 gives 0.5, and one at
                // 20, in the border, is clamped to 0. The test above also keeps the division from
                // zero.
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
            // SDL numbers the buttons left 1, middle 2, right 3, while the game side takes left 0,
            // right 1, middle 2, so subtracting one would swap two of them. Others get -1 and
            // never reach the game.
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            const std::uint32_t bit = SDL_BUTTON(e.button.button);
            // The same rule as for keys: the release of a click that ended a pause is swallowed, a
            // new press goes through.
            if (buttonsHeldByHost_ & bit) {
                buttonsHeldByHost_ &= ~bit;
                if (e.type == SDL_MOUSEBUTTONUP) break;
            }
            if (b >= 0) hostMouseButton(m, b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // One pad at a time: others are ignored while it is open.
            if (!pad_) {
                pad_ = SDL_GameControllerOpen(e.cdevice.which);
                if (pad_) hostStickConnected(m, true);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Here `which` is an instance ID, whereas in the added event it is a device index,
            // hence the comparison through the joystick. Unplugging another pad changes nothing.
            if (pad_ &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                hostStickConnected(m, false);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // A button bound to a key or an action goes to the router by name. One meant for the
            // game port falls through to the axis case, which sends the whole state again.
            if (const char *name = padButtonName(e.cbutton.button);
                name && settings_.keys.target(name).kind != KeyTarget::Kind::GamePort) {
                perform(m, router_.button(m, name, e.type == SDL_CONTROLLERBUTTONDOWN));
                break;
            }
            [[fallthrough]];
        case SDL_CONTROLLERAXISMOTION:
            if (pad_) {
                auto axis = [&](SDL_GameControllerAxis a) {
                    // Scales to percent: 16384 gives 50, and the lowest value, -32768, gives -100
                    // because the division truncates.
                    return SDL_GameControllerGetAxis(pad_, a) * 100 / 32767;
                };
                auto button = [&](SDL_GameControllerButton b) {
                    return SDL_GameControllerGetButton(pad_, b) != 0;
                };
                // The state is read afresh rather than taken from the event, because stick and
                // D-pad share one position: letting go of the D-pad brings back where the stick
                // stands.
                int x = axis(SDL_CONTROLLER_AXIS_LEFTX), y = axis(SDL_CONTROLLER_AXIS_LEFTY);
                // A button bound elsewhere leaves the game port alone.
                auto port = [&](SDL_GameControllerButton b) {
                    return button(b) && settings_.keys.target(padButtonName(b)).kind ==
                                            KeyTarget::Kind::GamePort;
                };
                // The D-pad overrides the stick at full deflection. If opposite directions are
                // both down, right and down win, being tested last.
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

// True means the key is the host's. Releases answer true as well, so the game gets neither edge,
// but only a press acts. The pause and the last screen call this too, with presses only.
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
        // Only sets the flag; the wait itself is in holdWhilePaused. It does not toggle, and the
        // last screen, which has its own wait, cannot be paused.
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
        // From 95 a step up stops at 100, and the next one down gives 90. Any step also ends a
        // mute, even when the level is already at its limit.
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
    const int slot = kQuickSlot;  // F5 and F9
    std::string message;
    switch (a) {
        case HostAction::None:
            break;
        case HostAction::Menu:
            runMenu(m, MenuPage::Main);
            // Does not return until the menu closes, as runMenu has its own event loop.
            break;
        case HostAction::KeysPage:
            runMenu(m, MenuPage::Keys);
            break;
        case HostAction::QuickSave:
            // The call fills `message` before either branch reads it: the text to show on success,
            // the reason on failure.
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

// Looks up a binding without going through the router, so the pause and the last screen can honour
// the screenshot key while the game sees nothing.
HostAction SdlHost::boundAction(SDL_Scancode sc) const {
    const std::string name = keyMapName(sc);
    if (name.empty()) return HostAction::None;
    const KeyTarget t = settings_.keys.target(name);
    return t.kind == KeyTarget::Kind::Action ? t.action : HostAction::None;
}

// A modifier alone must not end a pause or the last screen, or shortcuts such as Ctrl+F12 could
// not be typed there.
bool SdlHost::isModifier(SDL_Scancode sc) {
    return sc == SDL_SCANCODE_LCTRL || sc == SDL_SCANCODE_RCTRL || sc == SDL_SCANCODE_LSHIFT ||
           sc == SDL_SCANCODE_RSHIFT || sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT ||
           sc == SDL_SCANCODE_LGUI || sc == SDL_SCANCODE_RGUI;
}

// Closing the window ends the game as Ctrl+Esc does, through its own exit path.
void SdlHost::quit(Machine &m) {
    // Set first, as programEnded skips the last screen once it is true. The keys then go straight
    // to hostKey, past the player's bindings, with Esc pressed and released inside Ctrl.
    closed_ = true;
    hostKey(m, PcKey{0x1D, false}, true);
    hostKey(m, PcKey{0x01, false}, true);
    hostKey(m, PcKey{0x01, false}, false);
    hostKey(m, PcKey{0x1D, false}, false);
    m.requestQuit();
}

// Ctrl+F4: the next disc of D:'s set goes into the drive.
void SdlHost::noteMissingDisc(Machine &m) {
    Dos *dos = m.findDevice<Dos>();
    if (!dos || dos->missingFiles() == missesSeen_) return;
    // Noted before the path is looked at, so a miss on another drive is not examined again at each
    // call.
    missesSeen_ = dos->missingFiles();
    const std::string &path = dos->lastMissingFile();
    if (path.size() < 3 || path[0] != 'D') return;
    // Discs count from 0 inside and from 1 on screen. When no disc of the set holds the file,
    // nothing is shown.
    if (const auto disc = dos->discHolding('D', path))
        showMessage("This needs disc " + std::to_string(*disc + 1) +
                    " \u2014 Ctrl+F4 or the menu's Discs page");
}

void SdlHost::changeDisc(Machine &m) {
    auto &dos = m.device<Dos>();
    const std::size_t n = dos.discCount('D');
    if (n < 2) {
        showMessage("Drive D: has no other disc");
        return;
    }
    // Wraps round: with three discs and the last one in, (2 + 1) % 3 gives 0, shown as disc 1 of
    // 3.
    const std::size_t next = (dos.currentDisc('D') + 1) % n;
    dos.changeDisc('D', next);
    showMessage("Disc " + std::to_string(next + 1) + " of " + std::to_string(n) +
                " is in drive D:");
}

}  // namespace vpc
