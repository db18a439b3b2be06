// SPDX-License-Identifier: GPL-3.0-or-later
// The in-game menu drawn with Dear ImGui through the overlay: the pages of
// the menu model (platform/host/menu/menu.h) over the darkened picture, sized
// by the window's font so it reads from 320 x 240 to a 4K screen, worked by
// mouse, keyboard (arrows, Enter, Esc) and controller (d-pad, A, B).
// Nothing here is of SDL: the window and the web page draw the same menu,
// each making the slots' pictures into textures of its own renderer.
#pragma once

#include <array>
#include <string>

#include "platform/host/menu/menu.h"

namespace vpc {

struct SavePicture;

// The textures of the renderer that draws ImGui's lists, as ImGui names them.
class PictureTextures {
  public:
    virtual ~PictureTextures() = default;
    // An RGB picture as a texture, smoothly scaled; null when it cannot be made.
    virtual void *makeTexture(const SavePicture &picture) = 0;
    virtual void freeTexture(void *texture) = 0;
};

// ImGui (the current context) lets go of every key and button it holds,
// and of the focus: what chose Resume is still down as the menu closes.
void releaseImGuiInput();

class MenuView {
  public:
    explicit MenuView(PictureTextures &textures) : textures_(textures) {}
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
    void *picture(int slot, const SlotView &v);

    PictureTextures &textures_;
    std::array<void *, kQuickSaveSlots + 1> pictures_{};      // by slot number
    std::array<std::string, kQuickSaveSlots + 1> pictureOf_;  // which save each picture shows
    MenuPage drawnPage_ = MenuPage::Quit;
    bool wasOpen_ = false;
    float font_ = 16;
    bool askFocused_ = false;  // the overwrite question has had its focus
    std::string fontPath_;
};

}  // namespace vpc
