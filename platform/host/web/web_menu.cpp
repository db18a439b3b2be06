// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/web/web_menu.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/host/menu/save_file.h"

namespace vpc {
namespace {

// The page's module carries the window's font at the same path.
constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The page's key codes ImGui takes; the index in KeysDown is the ImGuiKey.
struct KeyRow {
    const char *code;
    ImGuiKey key;
};
// A code missing from this table never reaches KeysDown, though key() can still pass on the
// character it types.
constexpr std::array kImGuiKeys = {
    KeyRow{"Tab", ImGuiKey_Tab},
    KeyRow{"ArrowLeft", ImGuiKey_LeftArrow},
    KeyRow{"ArrowRight", ImGuiKey_RightArrow},
    KeyRow{"ArrowUp", ImGuiKey_UpArrow},
    KeyRow{"ArrowDown", ImGuiKey_DownArrow},
    KeyRow{"PageUp", ImGuiKey_PageUp},
    KeyRow{"PageDown", ImGuiKey_PageDown},
    KeyRow{"Home", ImGuiKey_Home},
    KeyRow{"End", ImGuiKey_End},
    KeyRow{"Insert", ImGuiKey_Insert},
    KeyRow{"Delete", ImGuiKey_Delete},
    KeyRow{"Backspace", ImGuiKey_Backspace},
    KeyRow{"Space", ImGuiKey_Space},
    KeyRow{"Enter", ImGuiKey_Enter},
    KeyRow{"Escape", ImGuiKey_Escape},
    KeyRow{"NumpadEnter", ImGuiKey_KeyPadEnter},
    KeyRow{"KeyA", ImGuiKey_A},
    KeyRow{"KeyC", ImGuiKey_C},
    KeyRow{"KeyV", ImGuiKey_V},
    KeyRow{"KeyX", ImGuiKey_X},
    KeyRow{"KeyY", ImGuiKey_Y},
    KeyRow{"KeyZ", ImGuiKey_Z},
};

// A line of text is about 1/32 of the canvas height, kept within 12 to 48 pixels: 720 gives 22,
// 300 would give 9 and becomes 12, 2160 would give 67 and becomes 48.
int fontPixelsFor(int height) {
    return std::clamp(height / 32, 12, 48);
}

}  // namespace

WebMenu::WebMenu() {
    IMGUI_CHECKVERSION();
    // Another ImGui context may be current; it is put back at the end. Each method that takes
    // input or starts a frame therefore selects context_ first.
    ImGuiContext *previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO &io = ImGui::GetIO();
    // With null names ImGui keeps no layout or log file of its own.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.BackendPlatformName = io.BackendRendererName = "qvx-page";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // An identity map, so that key() can index KeysDown by the ImGuiKey itself.
    for (const KeyRow &k : kImGuiKeys) io.KeyMap[k.key] = k.key;
    ImGui::StyleColorsDark();
    if (previous) ImGui::SetCurrentContext(previous);
}

WebMenu::~WebMenu() {
    ImGui::DestroyContext(context_);
}

// Rebuilds the atlas at one size. It needs context_ current and must run before NewFrame, because
// ImGui locks the atlas during a frame.
void WebMenu::loadFont(int pixels) {
    ImGuiIO &io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFont *font = nullptr;
    if (std::error_code ec; std::filesystem::exists(kFontFile, ec)) {
        // First and last code of each range, ended by 0: Latin, then dashes and curly quotes. It
        // is static because ImGui keeps the pointer and reads it when the atlas is built, after
        // this block has ended.
        static const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2013, 0x201D, 0};
        font =
            io.Fonts->AddFontFromFileTTF(kFontFile, static_cast<float>(pixels), nullptr, kGlyphs);
    }
    // Reached when the file is missing or could not be loaded, so the atlas always has a font.
    if (!font) {
        ImFontConfig c;
        c.SizePixels = static_cast<float>(pixels);
        io.Fonts->AddFontDefault(&c);
    }
    unsigned char *rgba = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&rgba, &w, &h);
    font_.width = w;
    font_.height = h;
    font_.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::memcpy(font_.pixels.data(), rgba, font_.pixels.size() * 4);
    // Draw commands carry this pointer to the rasteriser, so font_ must stay at its address; the
    // class cannot be copied.
    io.Fonts->SetTexID(&font_);
    fontPixels_ = pixels;
}

void WebMenu::key(const std::string &code, const std::string &text, bool down, bool ctrl,
                  bool shift, bool alt) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO &io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeyAlt = alt;
    for (const KeyRow &k : kImGuiKeys)
        if (code == k.code) io.KeysDown[k.key] = down;
    // A key that types one character (the page's KeyboardEvent.key).
    if (down && !ctrl && !alt && !text.empty()) {
        // The lead byte tells how long one UTF-8 character is. "é" has lead 0xC3 and two bytes, so
        // it is typed; "Shift" starts with a one-byte character but has five bytes, so it is a
        // key's name and types nothing.
        const auto lead = static_cast<unsigned char>(text[0]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (text.size() == length) io.AddInputCharactersUTF8(text.c_str());
    }
}

void WebMenu::mouseMove(float x, float y) {
    ImGui::SetCurrentContext(context_);
    // From CSS pixels to canvas pixels, by the ratio of the last frame: at ratio 2, (100, 50)
    // becomes (200, 100).
    ImGui::GetIO().MousePos = ImVec2(x * ratio_, y * ratio_);
}

void WebMenu::mouseButton(int button, bool down) {
    ImGui::SetCurrentContext(context_);
    if (button >= 0 && button < 3) ImGui::GetIO().MouseDown[button] = down;
}

void WebMenu::wheel(float dy) {
    ImGui::SetCurrentContext(context_);
    // Added, not set, so that wheel steps arriving before the next frame sum up.
    ImGui::GetIO().MouseWheel += dy;
}

void WebMenu::resetInput() {
    ImGui::SetCurrentContext(context_);
    releaseImGuiInput();
}

void WebMenu::begin(int width, int height, float ratio, double nowMs) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO &io = ImGui::GetIO();
    ratio_ = ratio > 0 ? ratio : 1;
    const int pixels = fontPixelsFor(static_cast<int>(static_cast<float>(height) * ratio_));
    // The atlas is rebuilt only when the size changes, and here because NewFrame below locks it.
    if (pixels != fontPixels_) loadFont(pixels);
    // ImGui works in the canvas's pixels; the page shows them at CSS size.
    io.DisplaySize =
        ImVec2(static_cast<float>(width) * ratio_, static_cast<float>(height) * ratio_);
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui needs a time step above zero, so the first frame, or one where the clock has not
    // moved, counts as 1/60 s.
    io.DeltaTime =
        lastMs_ > 0 && nowMs > lastMs_ ? static_cast<float>((nowMs - lastMs_) / 1000) : 1.0f / 60;
    lastMs_ = nowMs;
    ImGui::NewFrame();
}

void WebMenu::end() {
    ImGui::Render();
    const ImGuiIO &io = ImGui::GetIO();
    pictureW_ = static_cast<int>(io.DisplaySize.x);
    pictureH_ = static_cast<int>(io.DisplaySize.y);
    rasterise(*ImGui::GetDrawData(), picture_, pictureW_, pictureH_);
}

// The caller owns the result and gives it back through freeTexture. An empty picture, or one with
// fewer than three bytes a pixel, gives null.
void *WebMenu::makeTexture(const SavePicture &p) {
    if (p.empty() || p.rgb.size() < static_cast<std::size_t>(p.width) * p.height * 3)
        return nullptr;
    auto *t = new MenuTexture{p.width, p.height, {}};
    t->pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    // Red goes in the lowest byte and alpha is opaque: the bytes 0x12, 0x34, 0x56 become
    // 0xFF563412.
    for (std::size_t i = 0; i < t->pixels.size(); ++i)
        t->pixels[i] = 0xFF000000u | p.rgb[i * 3] |
                       static_cast<std::uint32_t>(p.rgb[i * 3 + 1]) << 8 |
                       static_cast<std::uint32_t>(p.rgb[i * 3 + 2]) << 16;
    return t;
}

// Takes only what makeTexture returned; null does nothing. The font's texture is a member and must
// not come here.
void WebMenu::freeTexture(void *texture) {
    delete static_cast<MenuTexture *>(texture);
}

}  // namespace vpc
