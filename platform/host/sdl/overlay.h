// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop host draws over the game's picture with Dear ImGui: short
// messages that answer the host keys, the darkened "Paused" screen, a line
// at the bottom of the last screen and a red mark while a recording runs. None of it reaches the
// game's frame buffer, so screenshots and captures leave it out.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "platform/host/sdl/menu_view.h"

struct ImDrawData;
struct ImFont;
struct ImGuiContext;

namespace vpc {

class Overlay : public PictureTextures {
  public:
    // A message stays this long.
    static constexpr std::uint64_t kMessageMs = 2000;

    Overlay(SDL_Window *window, SDL_Renderer *renderer);
    ~Overlay() override;
    Overlay(const Overlay &) = delete;
    Overlay &operator=(const Overlay &) = delete;

    // Passes an event to ImGui; true when the overlay consumed it (a window
    // drawn with ImGui has the keyboard or the mouse).
    bool processEvent(const SDL_Event &e);
    // ImGui lets go of every key and button it holds, and of the item it
    // has active or focused.
    void resetInput();
    // Starts an ImGui frame: between this and endFrame() anything may be drawn
    // with ImGui. Call after the game's picture was copied to the renderer.
    void beginFrame();
    // Draws the messages, the pause screen and the bottom line over the
    // picture and renders the frame (before SDL_RenderPresent).
    void endFrame();

    // Shows `text` for about two seconds, replacing the one shown.
    void showMessage(std::string text);
    void setPaused(bool paused) { paused_ = paused; }
    void setRecording(bool recording) { recording_ = recording; }
    // One line at the bottom of the window; empty for none.
    void setFooter(std::string text) { footer_ = std::move(text); }

    // SDL_GetTicks64() at which the overlay's picture changes by itself (a
    // message goes), or 0 when it does not.
    std::uint64_t changesAt() const;

    void *makeTexture(const SavePicture &picture) override;
    void freeTexture(void *texture) override;

  private:
    void loadFonts(int pixels);
    void makeFontTexture();
    void render(const ImDrawData *dd);

    SDL_Window *window_;
    SDL_Renderer *renderer_;
    SDL_Texture *fontTexture_ = nullptr;
    ImGuiContext *context_ = nullptr;
    ImFont *font_ = nullptr;
    ImFont *bigFont_ = nullptr;
    int fontPixels_ = 0;
    std::string message_;
    std::uint64_t messageUntil_ = 0;
    bool paused_ = false;
    bool recording_ = false;
    std::string footer_;
};

// The font's size for a window `height` pixels tall: small and readable.
int overlayFontPixels(int height);

}  // namespace vpc
