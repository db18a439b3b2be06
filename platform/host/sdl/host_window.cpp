// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop host's window: opening it, drawing the picture with the
// overlay and menu over it, fullscreen and the title.
#include <imgui.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/menu/save_file.h"
#include "platform/host/png.h"
#include "platform/host/sdl/display_fd.h"
#include "platform/host/sdl/quiet_stderr.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

// The first window: a whole multiple of this within this share of the desktop.
constexpr int kBaseW = SdlHost::kMinWidth, kBaseH = SdlHost::kMinHeight;
constexpr int kDesktopPercent = 80;

// The video drivers SDL falls back to when no display answers: they show nothing.
bool showsNothing(const char *driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Names the display that was asked for (DISPLAY, WAYLAND_DISPLAY) and
// could not be opened, else says there is none.
void noDisplay(const HostOptions &o, const char *why) {
    std::string what = std::string("no display (") + why + ")";
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char *d = std::getenv(name); d && *d) {
            what = std::string("display ") + d + " could not be opened";
            break;
        }
    std::fprintf(stderr, "qvx: %s; %s\n", what.c_str(),
                 o.window ? "--window needs one" : "running headless");
}

// The largest whole multiple of 320 x 240 within 80% of the usable desktop.
void firstWindowSize(int &w, int &h) {
    SDL_Rect r{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
    const int k = std::max(
        1, std::min(r.w * kDesktopPercent / 100 / kBaseW, r.h * kDesktopPercent / 100 / kBaseH));
    w = k * kBaseW;
    h = k * kBaseH;
}

// The icon, made by scripts/make-icon.sh at build time.
void setIcon(SDL_Window *window) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!readPng(QVX_BINARY_DIR "/icon/qvx.png", w, h, px)) return;
    for (auto &p : px) p |= 0xFF000000u;
    SDL_Surface *s =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

// Makes `tex` a w x h texture unless it already is one (tw x th).
void sizeTexture(SDL_Renderer *r, SDL_Texture *&tex, int &tw, int &th, int w, int h, int access) {
    if (tex && tw == w && th == h) return;
    if (tex) SDL_DestroyTexture(tex);
    tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, access, w, h);
    tw = w;
    th = h;
}

}  // namespace

bool SdlHost::openWindow() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's class on X11 (what desktops group windows and find icons by).
    setenv("SDL_VIDEO_X11_WMCLASS", "qvx", 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "QVX");
    bool videoUp = false;
    {
        // Drivers that find no display say so on standard error (Wayland's
        // "XDG_RUNTIME_DIR is invalid"); the host says it once, below.
        QuietStderr quiet;
        videoUp = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }
    if (!videoUp) {
        const char *d = std::getenv("SDL_VIDEODRIVER");
        noDisplay(options_, d && *d ? d : "none");
        return false;
    }
    // Without a display SDL falls back to drivers that open windows nobody sees.
    if (const char *d = SDL_GetCurrentVideoDriver(); !d || showsNothing(d)) {
        noDisplay(options_, d ? d : "none");
        SDL_Quit();
        return false;
    }
    perfFreq_ = SDL_GetPerformanceFrequency();
    int w = settings_.windowWidth, h = settings_.windowHeight;
    if (w <= 0 || h <= 0) {
        firstWindowSize(w, h);
    } else {
        // A remembered size still fits the desktop it opens on.
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
            w = std::clamp(w, kBaseW, std::max(kBaseW, r.w));
            h = std::clamp(h, kBaseH, std::max(kBaseH, r.h));
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(titleFor(nullptr).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        noDisplay(options_, SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kBaseW, kBaseH);
    windowedW_ = w;
    windowedH_ = h;
    setIcon(window_);
    if (fullscreen_) {
        fullscreen_ = false;
        toggleFullscreen();
    }
    // Vsync where the renderer offers it; the clock never comes from presenting.
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        noDisplay(options_, SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    overlay_ = std::make_unique<Overlay>(window_, renderer_);
    updateShader();
    menuView_ = std::make_unique<MenuView>(*overlay_);
    setSavePictureSource([this] {
        return makeSavePicture(FrameView{frameW_, frameH_, lastFrame_});
    });
    displayFd_ = displayFd(window_);
    watchDisplayLoss(window_);
    return true;
}

void SdlHost::closeWindow() {
    shader_.reset();
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

std::string SdlHost::titleFor(Machine *m) const {
    if (options_.program == "qvxinstall") return "QVX Install";
    std::string t = "QVX";
    Dos *dos = m ? m->findDevice<Dos>() : nullptr;
    if (!dos || !dos->mounted('D')) return t;
    const std::string label = dos->volumeLabel('D');
    if (!label.empty()) t += " \u2014 " + label;
    if (const std::size_t n = dos->discCount('D'); n > 1)
        t += " (disc " + std::to_string(dos->currentDisc('D') + 1) + " of " + std::to_string(n) +
             ")";
    return t;
}

void SdlHost::updateTitle(Machine &m) {
    std::string t = titleFor(&m);
    if (t == title_) return;
    title_ = std::move(t);
    // X11 takes a UTF-8 title (the dash) only under a UTF-8 character type;
    // the program runs in the C locale, which stays for everything else.
    const char *was = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = was ? was : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window_, title_.c_str());
    std::setlocale(LC_CTYPE, previous.c_str());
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
    if (!renderer_ || displayLost()) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) return;
    SDL_Rect dst;
    drawFrame(dst);
    overlay_->beginFrame();
    if (menu_) menuView_->draw(*menu_, ImGui::GetFontSize());
    overlay_->endFrame();
    overlayDue_ = overlay_->changesAt();
    SDL_RenderPresent(renderer_);
    // Drawing may have read events off the connection into SDL's queue.
    lastFullPoll_ = 0;
    lastPoll_ = 0;
}

bool SdlHost::drawFrame(SDL_Rect &dst) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (lastFrame_.empty()) return false;
    sizeTexture(renderer_, texture_, texW_, texH_, frameW_, frameH_, SDL_TEXTUREACCESS_STREAMING);
    if (!texture_) return false;
    SDL_UpdateTexture(texture_, nullptr, lastFrame_.data(), frameW_ * 4);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);  // pixels, on high-DPI screens too
    const Rect r = pictureRect(ow, oh);
    dst = SDL_Rect{r.x, r.y, r.w, r.h};
    if (shader_) {
        // The shader samples the picture itself, linearly.
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
        shader_->draw(texture_, frameW_, frameH_, dst, oh);
    } else {
        drawPicture(r.w, r.h, dst);
    }
    return true;
}

void SdlHost::updateShader() {
    if (!renderer_ || settings_.shader == shaderMade_) return;
    shaderMade_ = settings_.shader;
    shader_.reset();
    if (settings_.shader == Shader::None) return;
    std::string why;
    shader_ = GlShader::make(renderer_, settings_.shader, why);
    if (!shader_) {
        const std::string text =
            "No " + std::string(shaderName(settings_.shader)) + " shader: " + why;
        std::fprintf(stderr, "qvx: %s\n", text.c_str());
        if (overlay_) showMessage(text);
    }
}

// Where the picture goes in a w x h window: 4:3, or the frame buffer's own
// shape with the aspect correction off.
Rect SdlHost::pictureRect(int w, int h) const {
    return aspect_ ? fitPicture(w, h, frameW_, frameH_, scale_)
                   : fitPicture(w, h, frameW_, frameH_, scale_, frameW_, frameH_);
}

// Sharp: the picture is first enlarged by whole factors with nearest
// neighbour (as large as fits the final size), then scaled linearly the rest
// of the way, so each pixel keeps an even width and only its edges blend.
void SdlHost::drawPicture(int w, int h, const SDL_Rect &dst) {
    // Integer scaling that found no whole factors is drawn sharp.
    const bool whole = scale_ == ScaleMode::Integer && w % frameW_ == 0 && h % frameH_ == 0;
    if (scale_ == ScaleMode::Smooth || whole) {
        SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        return;
    }
    const int kx = std::max(1, w / frameW_), ky = std::max(1, h / frameH_);
    const int pw = frameW_ * kx, ph = frameH_ * ky;
    const bool resized = !prescaled_ || preW_ != pw || preH_ != ph;
    sizeTexture(renderer_, prescaled_, preW_, preH_, pw, ph, SDL_TEXTUREACCESS_STREAMING);
    if (!prescaled_) {
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        return;
    }
    // The whole-factor copy is made on the CPU, once per new picture: a
    // render-target pass costs far more on a software GL.
    if (resized || prescaledGen_ != frameGen_) {
        void *mem = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(prescaled_, nullptr, &mem, &pitch) == 0) {
            for (int y = 0; y < frameH_; ++y) {
                const std::uint32_t *src =
                    lastFrame_.data() + static_cast<std::size_t>(y) * frameW_;
                auto *row = reinterpret_cast<std::uint32_t *>(
                    static_cast<std::uint8_t *>(mem) + static_cast<std::size_t>(y) * ky * pitch);
                for (int x = 0; x < frameW_; ++x) std::fill_n(row + x * kx, kx, src[x]);
                for (int r = 1; r < ky; ++r)
                    std::memcpy(static_cast<std::uint8_t *>(mem) +
                                    (static_cast<std::size_t>(y) * ky + r) * pitch,
                                row, static_cast<std::size_t>(pw) * 4);
            }
            SDL_UnlockTexture(prescaled_);
        }
        prescaledGen_ = frameGen_;
    }
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &dst);
}

void SdlHost::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    settings_.fullscreen = fullscreen_;
    if (windowManagerRuns(window_)) {
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else {
        // Without a window manager nobody answers SDL's request for
        // fullscreen: the window itself covers the screen, without borders,
        // and goes back to its size.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        SDL_Rect r;
        if (fullscreen_ && SDL_GetDisplayBounds(display, &r) == 0) {
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, r.x, r.y);
            SDL_SetWindowSize(window_, r.w, r.h);
        } else {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowedW_, windowedH_);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        }
    }
    redraw();
}

}  // namespace vpc
