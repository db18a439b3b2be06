// SPDX-License-Identifier: GPL-3.0-or-later
// The in-game menu in the page: the window's menu (sdl/menu_view.h, Dear
// ImGui) drawn by the rasteriser of menu_raster.h into an RGBA picture, which
// the page puts on a canvas over the game's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/sdl/menu_view.h"
#include "platform/host/web/menu_raster.h"

struct ImGuiContext;

namespace vpc {

class WebMenu : public PictureTextures {
  public:
    WebMenu();
    ~WebMenu() override;
    WebMenu(const WebMenu &) = delete;
    WebMenu &operator=(const WebMenu &) = delete;

    // The page's input while the menu is open.
    void key(const std::string &code, const std::string &text, bool down, bool ctrl, bool shift,
             bool alt);
    void mouseMove(float x, float y);
    void mouseButton(int button, bool down);
    void wheel(float dy);
    // Lets go of every key and button ImGui holds, and of the focus.
    void resetInput();

    // One frame of `size` CSS pixels (scaled by `ratio` on the canvas); the
    // draw callback runs between ImGui's NewFrame and Render.
    template <class Draw>
    void frame(int width, int height, float ratio, double nowMs, Draw &&draw) {
        begin(width, height, ratio, nowMs);
        draw(fontPixels_);
        end();
    }
    const std::vector<std::uint32_t> &picture() const { return picture_; }
    int pictureWidth() const { return pictureW_; }
    int pictureHeight() const { return pictureH_; }

    void *makeTexture(const SavePicture &picture) override;
    void freeTexture(void *texture) override;

  private:
    void begin(int width, int height, float ratio, double nowMs);
    void end();
    void loadFont(int pixels);

    ImGuiContext *context_ = nullptr;
    MenuTexture font_;
    int fontPixels_ = 0;
    float ratio_ = 1;
    double lastMs_ = 0;
    std::vector<std::uint32_t> picture_;
    int pictureW_ = 0, pictureH_ = 0;
};

}  // namespace vpc
