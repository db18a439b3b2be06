// SPDX-License-Identifier: GPL-3.0-or-later
// The in-game menu drawn with Dear ImGui through the overlay: the pages of
// the menu model (platform/host/menu/menu.h) over the darkened picture, sized
// by the window's font so it reads from 320 x 240 to a 4K screen, worked by
// mouse, keyboard (arrows, Enter, Esc) and controller (d-pad, A, B).
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <string>

#include "platform/host/menu/menu.h"

namespace vpc {

class MenuView {
  public:
    explicit MenuView(SDL_Renderer *renderer) : renderer_(renderer) {}
    ~MenuView();
    MenuView(const MenuView &) = delete;
    MenuView &operator=(const MenuView &) = delete;

    // Called between Overlay::beginFrame and endFrame.
    void draw(Menu &menu, float fontPixels);
    // The pictures of the slots are made again at the next draw.
    void forget();
    // The menu closed: the next opening starts afresh.
    void reset();

  private:
    void drawMain(Menu &menu);
    void drawSlots(Menu &menu, bool saving);
    void drawOptions(Menu &menu);
    void drawKeys(Menu &menu);
    void drawDiscs(Menu &menu);
    void drawQuit(Menu &menu);
    SDL_Texture *picture(int slot, const SlotView &v);

    SDL_Renderer *renderer_;
    std::array<SDL_Texture *, kQuickSaveSlots + 1> pictures_{};  // by slot number
    std::array<std::string, kQuickSaveSlots + 1> pictureOf_;     // which save each picture shows
    MenuPage drawnPage_ = MenuPage::Quit;
    bool wasOpen_ = false;
    float font_ = 16;
    bool askFocused_ = false;  // the overwrite question has had its focus
    std::string fontPath_;
};

}  // namespace vpc
