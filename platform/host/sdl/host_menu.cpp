// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's waits of its own: the menu over the picture, the pause
// and the last screen. Virtual time, sound and the game's input stop while
// they last.
#include <imgui.h>

#include "platform/dos/dos.h"
#include "platform/host/host_input.h"
#include "platform/host/menu/save_file.h"
#include "platform/host/sdl/display_fd.h"
#include "platform/host/sdl/scancodes.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

constexpr const char *kLastScreenLine = "Press any key or close the window.";

}  // namespace

void SdlHost::runMenu(Machine &m, MenuPage page) {
    if ((menu_ && menu_->isOpen()) || ending_) return;
    // Whatever the game holds down is let go: it sees nothing of what the menu uses.
    suspend(m);
    SDL_ShowCursor(SDL_ENABLE);
    menu_.reset();
    slots_.emplace(gameSaveDirectory(), gameSaveHooks());
    menu_.emplace(*slots_, settings_);
    menuView_->forget();
    overlay_->resetInput();
    if (Dos *dos = m.findDevice<Dos>(); dos && dos->mounted('D'))
        menu_->setDiscs(dos->discCount('D'), dos->currentDisc('D'));
    menu_->open(page);
    redraw();
    while (menu_->isOpen() && !quitSignalPending()) {
        if (checkDisplayLost(m)) {
            menu_->close();
            break;
        }
        SDL_Event e;
        // One event a frame: this ImGui reads keys as held or not at each
        // frame, so a press and release in one frame would be lost.
        if (SDL_WaitEventTimeout(&e, 100)) menuEvent(m, e);
        if (auto disc = menu_->takeDiscChoice()) m.device<Dos>().changeDisc('D', *disc);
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
    // Whichever way the menu closed, ImGui lets go of what it held (the
    // Enter or click that chose Resume is still down), and the game gets
    // neither that key's release nor the button's.
    enterAsSpace_ = false;
    overlay_->resetInput();
    menuView_->reset();
    redraw();
    SDL_ShowCursor(SDL_DISABLE);
    resume();
}

void SdlHost::noteHostInput(const SDL_Event &e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            keysHeldByHost_.set(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
            buttonsHeldByHost_ |= SDL_BUTTON(e.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            buttonsHeldByHost_ &= ~SDL_BUTTON(e.button.button);
            break;
        default:
            break;
    }
}

// The Keys page waits for a key or button: the next one pressed is its
// choice, Esc cancels, and nothing of it reaches ImGui.
bool SdlHost::captureEvent(const SDL_Event &e) {
    if (menu_->capturing() == Menu::Capture::None) return false;
    if (e.type == SDL_KEYDOWN) {
        if (e.key.repeat) return true;
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
            menu_->cancelCapture();
            return true;
        }
        if (const std::string name = keyMapName(e.key.keysym.scancode); !name.empty())
            menu_->captured(name);
        return true;
    }
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        const char *name = padButtonName(e.cbutton.button);
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK)
            menu_->cancelCapture();
        else if (name && menu_->capturing() == Menu::Capture::Source)
            menu_->captured(name);
        return true;
    }
    return e.type == SDL_TEXTINPUT || e.type == SDL_CONTROLLERBUTTONUP;
}

void SdlHost::menuEvent(Machine &m, const SDL_Event &e) {
    noteHostInput(e);
    if (captureEvent(e)) return;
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
    holdAudio(true);
    heldSince_ = wallNow();
}

// Virtual time stood still: the wall clock it follows moves on by the time
// the wait took, so the game goes on where it was rather than catching up.
void SdlHost::resume() {
    if (--held_ > 0) return;
    const Nanos now = wallNow();
    if (pacer_.started()) pacer_.shift(-(now - heldSince_));
    holdAudio(false);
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
        if (checkDisplayLost(m)) break;
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, overlayDue_ ? 100 : 1000)) {
            presentIfDue(wallNow());
            continue;
        }
        if (e.type == SDL_WINDOWEVENT) overlay_->processEvent(e);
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
                noteHostInput(e);
                break;
            case SDL_MOUSEBUTTONDOWN:
                paused_ = false;
                noteHostInput(e);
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
    if (closed_ || displayLost()) return;
    holdAudio(true);
    framePending_ = false;
    overlay_->setFooter(kLastScreenLine);
    redraw();
    // Keys held as the program ended (Ctrl of Ctrl+Esc) are let go first;
    // a key pressed now, a click or closing the window ends the wait.
    while (!quitSignalPending() && !displayLost()) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, overlayDue_ ? 100 : 1000)) {
            presentIfDue(wallNow());
            continue;
        }
        if (e.type == SDL_QUIT || e.type == SDL_MOUSEBUTTONDOWN) break;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            if (isModifier(e.key.keysym.scancode)) continue;
            // The window's own keys work on the last screen as in the game
            // (fullscreen, Ctrl+F12 ends a recording), and so do screenshots.
            if (hostKeyEvent(m, e.key.keysym, true)) continue;
            if (boundAction(e.key.keysym.scancode) == HostAction::Screenshot) {
                saveScreenshot();
                continue;
            }
            break;
        }
        if (e.type == SDL_WINDOWEVENT) handle(m, e);
    }
    overlay_->setFooter({});
}

}  // namespace vpc
