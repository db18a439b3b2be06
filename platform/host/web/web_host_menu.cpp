// SPDX-License-Identifier: GPL-3.0-or-later
// The page's in-game menu: the window's pages (sdl/menu_view.cpp) over the
// picture. Virtual time, sound and the game's input stop while it is open;
// the page keeps its turns of the event loop.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/host/menu/save_slots.h"
#include "platform/host/menu/settings.h"
#include "platform/host/quick_save.h"
#include "platform/host/sdl/menu_view.h"
#include "platform/host/web/web_host.h"
#include "platform/host/web/web_menu.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

// clang-format off
EM_JS(void, qvxJsMenu, (const void *rgba, int w, int h, const char *state), {
    if (Module.qvxPage) Module.qvxPage.menu(rgba ? HEAPU8.subarray(rgba, rgba + w * h * 4) : null, w, h, UTF8ToString(state));
});
EM_JS(void, qvxJsSetting, (const char *name, int value), {
    if (Module.qvxPage) Module.qvxPage.setting(UTF8ToString(name), value);
});
EM_JS(double, qvxJsState, (const char *name), {
    const v = Module.qvxPage && Module.qvxPage.state(UTF8ToString(name));
    return typeof v === 'number' ? v : 0;
});
// clang-format on

// Quiet menus are drawn less often; a frame follows each input at once.
constexpr int kBusyFrameMs = 16;
constexpr int kIdleFrameMs = 100;
constexpr double kBusyForMs = 500;

}  // namespace

void WebHost::runMenu(Machine &m, MenuPage page) {
    if (menuOpen_) return;
    router_.releaseAll(m);
    hostReleaseAllKeys(m);
    const Nanos heldSince = wallNow();
    if (!menuDraw_) {
        menuDraw_ = std::make_unique<WebMenu>();
        menuView_ = std::make_unique<MenuView>(*menuDraw_);
    }
    // What the page holds of the settings, as the menu's Options show them.
    settings_.keys = keys_;
    settings_.scaling = scale_ == ScaleMode::Smooth    ? Scaling::Smooth
                        : scale_ == ScaleMode::Integer ? Scaling::Integer
                                                       : Scaling::Sharp;
    settings_.masterVolume = static_cast<int>(qvxJsState("volume"));
    settings_.mute = qvxJsState("mute") != 0;
    settings_.fullscreen = qvxJsState("fullscreen") != 0;
    SaveSlots slots(gameSaveDirectory(), gameSaveHooks());
    Menu menu(slots, settings_);
    menuView_->forget();
    menuDraw_->resetInput();
    if (Dos *dos = m.findDevice<Dos>(); dos && dos->mounted('D'))
        menu.setDiscs(dos->discCount('D'), dos->currentDisc('D'));
    menu.open(page);
    menuOpen_ = true;
    menuInput_.clear();
    double busyUntil = emscripten_get_now() + kBusyForMs;
    menuPadButtons_ = padButtons_;  // what opened the menu is no press in it
    while (menu.isOpen()) {
        menuPad(menu);
        // One event a frame: this ImGui reads keys as held or not at each
        // frame, so a press and release in one frame would be lost.
        if (!menuInput_.empty()) {
            const MenuInput in = std::move(menuInput_.front());
            menuInput_.pop_front();
            menuEvent(menu, in);
            busyUntil = emscripten_get_now() + kBusyForMs;
        }
        if (auto disc = menu.takeDiscChoice()) m.device<Dos>().changeDisc('D', *disc);
        if (menu.takeSettingsChange()) applyMenuSettings();
        if (menu.quitConfirmed()) {
            menu.close();
            hostKey(m, PcKey{0x1D, false}, true);
            hostKey(m, PcKey{0x01, false}, true);
            hostKey(m, PcKey{0x01, false}, false);
            hostKey(m, PcKey{0x1D, false}, false);
            m.requestQuit();
        }
        drawMenu(&menu);
        if (!menuInput_.empty())
            yieldToPage(0);
        else
            yieldToPage(emscripten_get_now() < busyUntil ? kBusyFrameMs : kIdleFrameMs);
    }
    // Whichever way it closed, ImGui lets go of what it held.
    enterAsSpace_ = false;
    menuDraw_->resetInput();
    menuView_->reset();
    drawMenu(nullptr);
    menuOpen_ = false;
    menuInput_.clear();
    // Closed: the page shows its last message ("Loaded slot 2") for a while.
    qvxJsMenu(nullptr, 0, 0, menu.message().c_str());
    // The wall clock virtual time follows moves on by the time the menu took.
    if (pacer_.started()) pacer_.shift(-(wallNow() - heldSince));
    pacer_.activity(wallNow());
    dirty_ = true;
}

// The Keys page waits for a key or pad button: the next one pressed is its
// choice, Esc (the pad's Back) cancels, and nothing of it reaches ImGui.
bool WebHost::captureInput(Menu &menu, const MenuInput &in) {
    if (menu.capturing() == Menu::Capture::None) return false;
    if (in.kind != MenuInput::Kind::Key) return in.kind == MenuInput::Kind::Button;
    if (!in.down) return true;
    if (in.code == "Escape") {
        menu.cancelCapture();
    } else if (in.pad >= 0) {
        const char *name = webPadButtonName(in.pad);
        if (in.pad == 8)
            menu.cancelCapture();
        else if (name && menu.capturing() == Menu::Capture::Source)
            menu.captured(name);
    } else if (const std::string name = webKeyMapName(in.code); !name.empty()) {
        menu.captured(name);
    }
    return true;
}

void WebHost::menuEvent(Menu &menu, const MenuInput &in) {
    if (captureInput(menu, in)) return;
    switch (in.kind) {
        case MenuInput::Kind::Key:
            // Esc goes back a page, unless it ends the typing of a name.
            if (in.code == "Escape") {
                if (in.down && !ImGui::IsAnyItemActive()) menu.back();
                if (in.down || !ImGui::IsAnyItemActive()) return;
            }
            // ImGui of this version activates with Space only; Enter does the
            // same here, except while a name is typed, where it ends the typing.
            if ((in.code == "Enter" || in.code == "NumpadEnter") &&
                (in.down ? !ImGui::IsAnyItemActive() : enterAsSpace_)) {
                enterAsSpace_ = in.down;
                menuDraw_->key("Space", {}, in.down, false, false, false);
                return;
            }
            menuDraw_->key(in.code, in.text, in.down, in.ctrl, in.shift, in.alt);
            return;
        case MenuInput::Kind::Move:
            menuDraw_->mouseMove(in.x, in.y);
            return;
        case MenuInput::Kind::Button:
            menuDraw_->mouseButton(in.button, in.down);
            return;
        case MenuInput::Kind::Wheel:
            menuDraw_->wheel(in.y);
            return;
    }
}

void WebHost::drawMenu(Menu *menu) {
    double w = 0, h = 0;
    emscripten_get_element_css_size("#stage", &w, &h);
    const auto ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
    menuDraw_->frame(static_cast<int>(w), static_cast<int>(h), ratio, emscripten_get_now(),
                     [&](int fontPixels) {
                         if (menu) menuView_->draw(*menu, static_cast<float>(fontPixels));
                     });
    if (!menu) return;
    // The page's state for tests: open, the page's title, the last message.
    const std::string state = std::string(menuPageTitle(menu->page())) + "\n" + menu->message();
    qvxJsMenu(menuDraw_->picture().data(), menuDraw_->pictureWidth(), menuDraw_->pictureHeight(),
              state.c_str());
}

void WebHost::applyMenuSettings() {
    keys_ = settings_.keys;
    const int scale = settings_.scaling == Scaling::Smooth    ? 1
                      : settings_.scaling == Scaling::Integer ? 2
                                                              : 0;
    qvxJsSetting("scale", scale);
    qvxJsSetting("volume", settings_.masterVolume);
    qvxJsSetting("mute", settings_.mute ? 1 : 0);
    qvxJsSetting("fullscreen", settings_.fullscreen ? 1 : 0);
    readScale();
    dirty_ = true;
    volumesPending_ = true;
    std::string error;
    if (!writeSettings(settingsPath(), settings_, error))
        std::fprintf(stderr, "qvx: the settings were not kept: %s\n", error.c_str());
}

// The pad works the menu as in the window: the cross moves, A chooses, B goes
// back, Start closes it.
void WebHost::menuPad(Menu &menu) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    EmscriptenGamepadEvent pad{};
    const bool found = samplePad(pad);
    std::uint32_t now = 0;
    for (int b = 0; found && b < pad.numButtons && b < 32; ++b)
        if (pad.digitalButton[b]) now |= 1u << b;
    const std::uint32_t pressed = now & ~menuPadButtons_, changed = now ^ menuPadButtons_;
    menuPadButtons_ = now;
    if (menu.capturing() != Menu::Capture::None) {
        for (int b = 0; b < 32; ++b)
            if (pressed & 1u << b) {
                MenuInput in;
                in.pad = b;
                in.down = true;
                queueMenu(std::move(in));
            }
        return;
    }
    if (pressed & 1u << 1) {
        menu.back();
        return;
    }
    if (pressed & 1u << 9) {
        menu.close();
        return;
    }
    // The standard layout's A and cross, as the keys ImGui moves by.
    static constexpr std::pair<int, const char *> kAsKeys[] = {
        {0, "Space"}, {12, "ArrowUp"}, {13, "ArrowDown"}, {14, "ArrowLeft"}, {15, "ArrowRight"}};
    for (const auto &[b, code] : kAsKeys)
        if (changed & 1u << b) {
            MenuInput in;
            in.code = code;
            in.down = now >> b & 1;
            queueMenu(std::move(in));
        }
}

}  // namespace vpc
