// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host: an SDL2 window with sound, keyboard, mouse and gamepad.
//
// Virtual time follows the wall clock (see Pacer): when the game has nothing
// to do the host sleeps until the next virtual event, and on a still screen
// once for a whole stretch of events, so an idle shot costs almost no CPU.
// Frames are shown at the wall time of the retrace where they changed; sound
// goes through a short ring to SDL's audio callback.
#pragma once

#include <SDL2/SDL.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/audio_drift.h"
#include "platform/host/audio_ring.h"
#include "platform/host/display_fit.h"
#include "platform/host/menu/key_map.h"
#include "platform/host/menu/menu.h"
#include "platform/host/menu/settings.h"
#include "platform/host/options.h"
#include "platform/host/pacer.h"
#include "platform/host/sdl/gl_shader.h"
#include "platform/host/sdl/menu_view.h"
#include "platform/host/sdl/overlay.h"
#include "platform/machine/host.h"

namespace vpc {

class SdlHost : public Host {
  public:
    // Returns null when no display can be opened (the caller falls back to headless).
    static std::unique_ptr<Host> create(const HostOptions &options);
    ~SdlHost() override;

    bool realTime() const override { return true; }
    void waitUntil(Machine &m, Nanos next) override;
    void pump(Machine &m) override;
    void presentFrame(Machine &m, const FrameView &frame) override;
    void consoleText(std::string_view text) override;
    void audio(Machine &m, std::span<const std::int16_t> frames) override;
    bool hasJoystick() const override { return padAtStart_; }
    void programEnded(Machine &m) override;

    static constexpr int kAudioRate = 44100;
    // The window is never smaller than this, nor is a smaller size kept.
    static constexpr int kMinWidth = 320, kMinHeight = 240;

  private:
    explicit SdlHost(const HostOptions &options);
    bool open();
    // The parts open() opens and the destructor closes, each in a file of its own.
    bool openWindow();
    void closeWindow();
    void openAudio();
    void closeAudio();
    void holdAudio(bool hold);
    void openPads();
    // The settings file read (with the command line over it) at the start;
    // the window's size written back at the end where it changed.
    void loadSettings();
    void rememberWindow();
    void handle(Machine &m, const SDL_Event &e);
    void poll(Machine &m);
    void checkInput(Machine &m, int timeoutMs);
    bool checkDisplayLost(Machine &m);
    void redraw();
    void presentIfDue(Nanos wall);
    void toggleFullscreen();
    void saveScreenshot();
    void toggleRecording(Machine &m);
    // A key the window keeps for itself; true when `e` was one.
    bool hostKeyEvent(Machine &m, const SDL_Keysym &key, bool down);
    void changeDisc(Machine &m);
    // A file the game could not find on D: that another disc of the set
    // holds: the window says which disc it needs (the game itself is silent).
    void noteMissingDisc(Machine &m);
    void showMessage(std::string text);
    // A host action of a key or button (the key mapper's or a fixed one).
    void perform(Machine &m, HostAction a);
    // The menu, over the picture: virtual time, sound and the game's input
    // stop until it closes.
    void runMenu(Machine &m, MenuPage page);
    void menuEvent(Machine &m, const SDL_Event &e);
    // Notes a key or button pressed in a wait of the host's own (or let go).
    void noteHostInput(const SDL_Event &e);
    bool captureEvent(const SDL_Event &e);
    // Pause, or focus lost with pause on focus loss set: virtual time, sound
    // and the game's input stop until a key, a click or the focus coming back.
    void holdWhilePaused(Machine &m);
    // Stops the sound and the game's input for a wait of the host's own
    // (pause, menu; the menu may open in the pause); the last resume() moves
    // the wall clock on by the time it took.
    void suspend(Machine &m);
    void resume();
    static bool isModifier(SDL_Scancode sc);
    // The host action the key mapper gives a key, or None.
    HostAction boundAction(SDL_Scancode sc) const;
    std::string titleFor(Machine *m) const;
    void updateTitle(Machine &m);
    // Ctrl+Up, Ctrl+Down (a step of the master volume) and Ctrl+M (mute).
    void changeVolume(int step, bool toggleMute);
    void drawPicture(int w, int h, const SDL_Rect &dst);
    // The picture (through the shader, if one is on) into the window's
    // back buffer; false when there is none yet.
    bool drawFrame(SDL_Rect &dst);
    // The shader of the settings, made afresh when it changed.
    void updateShader();
    Rect pictureRect(int w, int h) const;
    void quit(Machine &m);
    void applySettings();
    void writeSettingsFile();
    Nanos wallNow() const;
    static void audioCallback(void *self, Uint8 *stream, int len);

    HostOptions options_;
    // The settings file as read, and this run's settings (the file's with the
    // command line over them, then what the menu changes).
    Settings fileSettings_;
    std::string settingsText_;      // the file's text as read or last written
    bool settingsRefused_ = false;  // not a file to read or write: left alone
    Settings settings_;
    KeyRouter router_{settings_.keys};
    std::optional<SaveSlots> slots_;
    std::optional<Menu> menu_;
    std::unique_ptr<MenuView> menuView_;
    bool aspect_ = true;          // 4:3 aspect correction
    bool volumesPending_ = true;  // the mixer has not had the settings' volumes yet
    bool enterAsSpace_ = false;   // the menu's Enter is down, given to ImGui as Space
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
    SDL_AudioDeviceID audioDev_ = 0;
    SDL_GameController *pad_ = nullptr;
    std::unique_ptr<Overlay> overlay_;
    bool padAtStart_ = false;
    int texW_ = 0, texH_ = 0;
    SDL_Texture *prescaled_ = nullptr;  // sharp scaling's whole-factor copy
    std::unique_ptr<GlShader> shader_;
    Shader shaderMade_ = Shader::None;  // the shader shader_ is (or failed to be)
    int preW_ = 0, preH_ = 0;
    std::uint64_t frameGen_ = 0, prescaledGen_ = 0;  // pictures received; the one pre-scaled
    int windowedW_ = 0, windowedH_ = 0;              // the window's size out of fullscreen
    std::string title_;
    bool closed_ = false;      // the user closed the window (or quit from the menu)
    bool ending_ = false;      // the program ended; the last screen shows
    bool recordMark_ = false;  // the overlay shows that a recording runs
    bool paused_ = false;
    bool pausedByFocus_ = false;  // a pause the focus coming back ends
    int held_ = 0;                // waits of the host's own under way
    Nanos heldSince_ = 0;
    // Keys and mouse buttons pressed in the host's own waits (the menu, the
    // pause): their release does not reach the game.
    std::bitset<SDL_NUM_SCANCODES> keysHeldByHost_;
    std::uint32_t buttonsHeldByHost_ = 0;
    std::vector<std::uint32_t> lastFrame_;
    int frameW_ = 320, frameH_ = 200;
    ScaleMode scale_ = ScaleMode::Sharp;
    bool fullscreen_ = false;
    AudioRing ring_{16384};
    Pacer pacer_;
    AudioDrift drift_{kAudioRate};
    Uint64 perfFreq_ = 1;
    // The window system's connection, waited on directly when it is known.
    int displayFd_ = -1;
    Nanos lastPoll_ = 0;      // input last looked for
    Nanos lastFullPoll_ = 0;  // SDL's queue last read
    // A picture made ahead of the wall clock waits here for its time.
    bool framePending_ = false;
    // SDL_GetTicks64() at which the overlay changes by itself, or 0.
    std::uint64_t overlayDue_ = 0;
    Nanos frameDue_ = 0;
    Nanos lastFrameWall_ = 0;       // when the last picture came
    std::uint64_t missesSeen_ = 0;  // the drive's failed opens already looked at
    // Set by handle() when input reached the machine.
    bool gotInput_ = false;
};

}  // namespace vpc
