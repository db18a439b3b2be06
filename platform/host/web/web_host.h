// SPDX-License-Identifier: GPL-3.0-or-later
// The host in a web page (Emscripten): the picture on a canvas, the sound to
// an AudioWorklet, keyboard, mouse, touch and game pads from the page.
//
// The program runs on the page's own thread. Its waits yield to the browser
// (Asyncify turns emscripten_sleep into a return to the event loop and a
// resumption later), so the page keeps drawing and taking input while the
// virtual PC idles. The page (web/qvx-page.js) sets Module.qvxPage, which
// this host calls to draw, play sound and show text.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/audio_drift.h"
#include "platform/host/display_fit.h"
#include "platform/host/host_input.h"
#include "platform/host/menu/key_map.h"
#include "platform/host/menu/menu.h"
#include "platform/host/menu/settings.h"
#include "platform/host/options.h"
#include "platform/host/pacer.h"
#include "platform/machine/host.h"
#include "platform/soundkit/mixer.h"

struct EmscriptenGamepadEvent;

namespace vpc {

class MenuView;
class WebMenu;

// The first game pad connected, sampled now; false when there is none.
bool samplePad(EmscriptenGamepadEvent &pad);

// The key mapper's names of a page key (KeyboardEvent.code) and of a button of
// the standard game pad layout; empty or null when it has none.
std::string webKeyMapName(std::string_view code);
const char *webPadButtonName(int index);

class WebHost : public Host {
  public:
    static std::unique_ptr<Host> create(const HostOptions &options);
    ~WebHost() override;

    bool realTime() const override { return true; }
    void waitUntil(Machine &m, Nanos next) override;
    void pump(Machine &m) override;
    void presentFrame(Machine &m, const FrameView &frame) override;
    void consoleText(std::string_view text) override;
    bool hasJoystick() const override { return padAtStart_; }
    void audio(Machine &m, std::span<const std::int16_t> frames) override;
    void programEnded(Machine &m) override;

    // Input as the page's handlers deliver it, taken at the next pump.
    struct Input {
        enum class Kind { Key, Move, Button, ReleaseAll } kind = Kind::Key;
        PcKey key;
        double fx = 0, fy = 0;
        int button = 0;
        bool down = false;
    };
    void queue(const Input &in);
    // Input while the menu is open: positions in CSS pixels of the stage.
    struct MenuInput {
        enum class Kind { Key, Move, Button, Wheel } kind = Kind::Key;
        std::string code, text;
        bool down = false, ctrl = false, shift = false, alt = false;
        float x = 0, y = 0;
        int button = 0;
        int pad = -1;  // a key that is a pad's button: its standard index
    };
    bool menuOpen() const { return menuOpen_; }
    void queueMenu(MenuInput in) { menuInput_.push_back(std::move(in)); }
    // The host's own keys (pause, fullscreen, volume): true when taken.
    bool hostKeyEvent(std::string_view code, bool ctrl, bool alt, bool down);
    // Where the picture is in the page's stage, for pointer positions.
    Rect pictureRect() const;

  private:
    explicit WebHost(const HostOptions &options);
    Nanos wallNow() const;  // the page's clock, scaled by the speed
    void yieldToPage(int ms);
    void draw();
    void readScale();
    void pollPad(Machine &m);
    void perform(Machine &m, HostAction a);
    void flushSound();
    void runMenu(Machine &m, MenuPage page);
    void menuEvent(Menu &menu, const MenuInput &in);
    void drawMenu(Menu *menu);
    void applyMenuSettings();
    void menuPad(Menu &menu);
    bool captureInput(Menu &menu, const MenuInput &in);

    double speed_ = 1;  // virtual time per wall time; 0: as fast as it goes
    bool sound_ = true;
    ScaleMode scale_ = ScaleMode::Sharp;
    double startMs_ = 0;
    double lastYieldMs_ = 0;
    Pacer pacer_;
    AudioDrift drift_{Mixer::kOutputRateHz};
    bool gotInput_ = false;
    std::deque<Input> input_;
    std::vector<std::uint32_t> rgba_;  // the newest picture, as the canvas takes it
    int frameW_ = 0, frameH_ = 0;
    bool dirty_ = false;
    bool paused_ = false;
    std::string swallowKeyUp_;
    std::vector<std::int16_t> soundBuffer_;  // not yet handed to the page
    // Keys and pad buttons go through the desktop's key map, with its
    // defaults: the same PC keys, the same pad buttons on the game port.
    KeyMap keys_;
    KeyRouter router_{keys_};
    std::vector<std::uint32_t> lastFrame_;  // 0xRRGGBB, for a save's picture
    bool padAtStart_ = false;
    bool padConnected_ = false;
    int padX_ = 0, padY_ = 0;
    bool padA_ = false, padB_ = false;
    std::uint32_t padButtons_ = 0;  // the named buttons held, by their standard index
    // The window's menu, drawn into a picture of its own over the game's.
    std::unique_ptr<WebMenu> menuDraw_;
    std::unique_ptr<MenuView> menuView_;
    bool menuOpen_ = false;
    bool enterAsSpace_ = false;
    bool menuAsked_ = false;       // Ctrl+F5, taken at the next pump
    bool volumesPending_ = false;  // the music's and the effects' volumes, at the next pump
    std::uint32_t menuPadButtons_ = 0;
    std::deque<MenuInput> menuInput_;
    Settings settings_;
};

}  // namespace vpc
