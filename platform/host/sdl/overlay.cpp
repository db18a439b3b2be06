// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/overlay.h"

#include <imgui.h>
#include <imgui/backends/imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>

#include "platform/host/menu/save_file.h"

namespace vpc {
namespace {

constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool isKeyboardEvent(Uint32 type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT;
}

bool isMouseEvent(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL;
}

// Text on a dark, rounded plate; `center` is the plate's horizontal centre.
void drawPlate(ImDrawList *dl, ImFont *font, float size, float center, float top,
               const std::string &text) {
    const ImVec2 t = font->CalcTextSizeA(size, 1e9f, 0, text.c_str());
    const float pad = size * 0.4f;
    const ImVec2 a(center - t.x / 2 - pad, top);
    const ImVec2 b(center + t.x / 2 + pad, top + t.y + pad);
    dl->AddRectFilled(a, b, IM_COL32(0, 0, 0, 190), size * 0.25f);
    dl->AddText(font, size, ImVec2(a.x + pad, a.y + pad / 2), IM_COL32(255, 255, 255, 255),
                text.c_str());
}

}  // namespace

// Debian's ImGui library has the SDL platform backend but no renderer for
// SDL_Renderer: the draw lists go through SDL_RenderGeometryRaw here.
void Overlay::makeFontTexture() {
    if (fontTexture_) SDL_DestroyTexture(fontTexture_);
    ImGuiIO &io = ImGui::GetIO();
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // RGBA in memory is ABGR8888 in SDL's packed names on a little-endian machine.
    fontTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (fontTexture_) {
        SDL_UpdateTexture(fontTexture_, nullptr, pixels, w * 4);
        SDL_SetTextureBlendMode(fontTexture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(fontTexture_, SDL_ScaleModeLinear);
    }
    io.Fonts->SetTexID(static_cast<ImTextureID>(fontTexture_));
}

void *Overlay::makeTexture(const SavePicture &p) {
    SDL_Texture *t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC,
                                       p.width, p.height);
    if (t) {
        SDL_UpdateTexture(t, nullptr, p.rgb.data(), p.width * 3);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

void Overlay::freeTexture(void *texture) {
    SDL_DestroyTexture(static_cast<SDL_Texture *>(texture));
}

void Overlay::render(const ImDrawData *dd) {
    if (!dd || dd->CmdListsCount == 0) return;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_RenderSetScale(renderer_, dd->FramebufferScale.x, dd->FramebufferScale.y);
    const ImVec2 origin = dd->DisplayPos;
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList *list = dd->CmdLists[n];
        const ImDrawVert *vtx = list->VtxBuffer.Data;
        const ImDrawIdx *idx = list->IdxBuffer.Data;
        for (const ImDrawCmd &cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            const SDL_Rect clip{static_cast<int>(cmd.ClipRect.x - origin.x),
                                static_cast<int>(cmd.ClipRect.y - origin.y),
                                static_cast<int>(cmd.ClipRect.z - cmd.ClipRect.x),
                                static_cast<int>(cmd.ClipRect.w - cmd.ClipRect.y)};
            if (clip.w <= 0 || clip.h <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &clip);
            const ImDrawVert *first = vtx + cmd.VtxOffset;
            // ImDrawVert's colour is R, G, B, A bytes, as SDL_Color is.
            SDL_RenderGeometryRaw(
                renderer_, static_cast<SDL_Texture *>(cmd.GetTexID()), &first->pos.x,
                sizeof(ImDrawVert), reinterpret_cast<const SDL_Color *>(&first->col),
                sizeof(ImDrawVert), &first->uv.x, sizeof(ImDrawVert),
                list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset), idx + cmd.IdxOffset,
                static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderSetScale(renderer_, sx, sy);
}

int overlayFontPixels(int height) {
    return std::clamp(height / 32, 12, 48);
}

Overlay::Overlay(SDL_Window *window, SDL_Renderer *renderer)
    : window_(window), renderer_(renderer) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written next to the game
    io.LogFilename = nullptr;
    // The host hides the cursor over the picture; ImGui leaves it alone.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    io.BackendRendererName = "qvx";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    loadFonts(overlayFontPixels(h));
}

Overlay::~Overlay() {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_Shutdown();
    ImGui::GetIO().Fonts->SetTexID(nullptr);
    if (fontTexture_) SDL_DestroyTexture(fontTexture_);
    ImGui::DestroyContext(context_);
}

void Overlay::loadFonts(int pixels) {
    ImGuiIO &io = ImGui::GetIO();
    io.Fonts->Clear();
    font_ = bigFont_ = nullptr;
    if (std::error_code ec; std::filesystem::exists(kFontFile, ec)) {
        // Latin-1 and the dashes and quotes of the menu's texts ("Disc 1 – MODES2").
        static const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2013, 0x201D, 0};
        font_ =
            io.Fonts->AddFontFromFileTTF(kFontFile, static_cast<float>(pixels), nullptr, kGlyphs);
        bigFont_ = io.Fonts->AddFontFromFileTTF(kFontFile, static_cast<float>(pixels * 3), nullptr,
                                                kGlyphs);
    }
    if (!font_ || !bigFont_) {
        // Without DejaVu Sans, ImGui's own font, drawn larger.
        io.Fonts->Clear();
        ImFontConfig c;
        c.SizePixels = static_cast<float>(pixels);
        font_ = io.Fonts->AddFontDefault(&c);
        c.SizePixels = static_cast<float>(pixels * 3);
        bigFont_ = io.Fonts->AddFontDefault(&c);
    }
    fontPixels_ = pixels;
    makeFontTexture();
}

bool Overlay::processEvent(const SDL_Event &e) {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO &io = ImGui::GetIO();
    return (isKeyboardEvent(e.type) && io.WantCaptureKeyboard) ||
           (isMouseEvent(e.type) && io.WantCaptureMouse);
}

void Overlay::resetInput() {
    ImGui::SetCurrentContext(context_);
    releaseImGuiInput();
}

void Overlay::beginFrame() {
    ImGui::SetCurrentContext(context_);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (const int want = overlayFontPixels(h); want != fontPixels_) loadFonts(want);
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::PushFont(font_);
}

void Overlay::endFrame() {
    const ImGuiIO &io = ImGui::GetIO();
    const float w = io.DisplaySize.x, h = io.DisplaySize.y;
    const float size = static_cast<float>(fontPixels_);
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    if (paused_) {
        dl->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(0, 0, 0, 150));
        const float big = size * 3;
        const ImVec2 t = bigFont_->CalcTextSizeA(big, 1e9f, 0, "Paused");
        dl->AddText(bigFont_, big, ImVec2((w - t.x) / 2, (h - t.y) / 2),
                    IM_COL32(255, 255, 255, 255), "Paused");
        drawPlate(dl, font_, size, w / 2, (h + t.y) / 2 + size * 0.5,
                  "Press a key or click to go on");
    }
    if (recording_) {
        // A red dot in the top right corner, ringed so it shows on red too.
        const float r = std::max(4.0f, size * 0.45f);
        const ImVec2 c(w - r * 2.2f, r * 2.2f);
        dl->AddCircleFilled(c, r + 1.5f, IM_COL32(0, 0, 0, 200));
        dl->AddCircleFilled(c, r, IM_COL32(230, 20, 20, 255));
    }
    if (!message_.empty() && SDL_GetTicks64() < messageUntil_)
        drawPlate(dl, font_, size, w / 2, size * 0.8f, message_);
    if (!footer_.empty()) drawPlate(dl, font_, size, w / 2, h - size * 2.4f, footer_);
    ImGui::PopFont();
    ImGui::Render();
    render(ImGui::GetDrawData());
}

void Overlay::showMessage(std::string text) {
    message_ = std::move(text);
    messageUntil_ = SDL_GetTicks64() + kMessageMs;
}

std::uint64_t Overlay::changesAt() const {
    if (message_.empty() || SDL_GetTicks64() >= messageUntil_) return 0;
    return messageUntil_;
}

}  // namespace vpc
