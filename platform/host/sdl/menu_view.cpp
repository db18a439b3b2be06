#include "platform/host/sdl/menu_view.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <ctime>

namespace vpc {
namespace {

std::string when(std::int64_t t) {
    if (t <= 0) return "unknown time";
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
    return buf;
}

// A button as wide as the page.
bool wideButton(const char *label) {
    return ImGui::Button(label, ImVec2(-1, 0));
}

bool comboOf(const char *label, int &index, const std::vector<std::string> &items) {
    bool changed = false;
    index = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
    if (ImGui::BeginCombo(label, items[static_cast<std::size_t>(index)].c_str())) {
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const bool selected = i == index;
            if (ImGui::Selectable(items[static_cast<std::size_t>(i)].c_str(), selected)) {
                index = i;
                changed = true;
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return changed;
}

struct FixedKey {
    const char *keys;
    const char *does;
};
// The keys of the game and of the window that the mapper does not rebind.
constexpr FixedKey kFixedKeys[] = {
    {"Arrows, keypad arrows", "the game: move the pointer or the choice"},
    {"Enter, Kp5", "the game: choose"},
    {"KpPlus, KpMinus", "the game: keypad-mode shots"},
    {"0 ... 9", "the game: answer a digit question"},
    {"Esc", "the game: cancel"},
    {"Ctrl+Esc", "the game: end the game"},
    {"Mouse", "the game: pointer and buttons"},
    {"Ctrl+F5", "open this menu"},
    {"Ctrl+F4", "the next disc into drive D:"},
    {"Alt+Enter, F11", "fullscreen on or off"},
    {"Controller stick, A, B", "the game port's stick and buttons"},
};

}  // namespace

MenuView::~MenuView() {
    forget();
}

void MenuView::forget() {
    for (auto &t : pictures_) {
        if (t) textures_.freeTexture(t);
        t = nullptr;
    }
    for (auto &k : pictureOf_) k.clear();
}

void *MenuView::picture(int slot, const SlotView &v) {
    const std::size_t i = static_cast<std::size_t>(slot);
    if (v.empty || !v.error.empty() || v.save.picture.empty()) return nullptr;
    const std::string key = std::to_string(v.save.time) + v.save.shot + v.save.name;
    if (pictures_[i] && pictureOf_[i] == key) return pictures_[i];
    if (pictures_[i]) textures_.freeTexture(pictures_[i]);
    pictures_[i] = textures_.makeTexture(v.save.picture);
    pictureOf_[i] = key;
    return pictures_[i];
}

void MenuView::draw(Menu &menu, float fontPixels) {
    ImGuiIO &io = ImGui::GetIO();
    if (!menu.isOpen()) {
        io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
        wasOpen_ = false;
        return;
    }
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    font_ = fontPixels;
    const float w = io.DisplaySize.x, h = io.DisplaySize.y;
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(w, h),
                                                  IM_COL32(0, 0, 0, 170));
    // The page takes what the window has, up to about 44 by 30 lines.
    const ImVec2 size(std::min(w, font_ * 44), std::min(h, font_ * 30));
    ImGui::SetNextWindowPos(ImVec2((w - size.x) / 2, (h - size.y) / 2));
    ImGui::SetNextWindowSize(size);
    const bool pageChanged = !wasOpen_ || drawnPage_ != menu.page();
    if (pageChanged) ImGui::SetNextWindowFocus();
    wasOpen_ = true;
    drawnPage_ = menu.page();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(16, 16, 20, 200));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(font_ * 0.6f, font_ * 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(font_ * 0.4f, font_ * 0.25f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(font_ * 0.4f, font_ * 0.3f));
    const std::string title =
        std::string("QVX \u2013 ") +
        (menu.page() == MenuPage::Main ? "Menu" : menuPageTitle(menu.page())) + "###qvxmenu";
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    if (pageChanged) ImGui::SetKeyboardFocusHere();
    switch (menu.page()) {
        case MenuPage::Main:
            drawMain(menu);
            break;
        case MenuPage::Save:
            drawSlots(menu, true);
            break;
        case MenuPage::Load:
            drawSlots(menu, false);
            break;
        case MenuPage::Options:
            drawOptions(menu);
            break;
        case MenuPage::Keys:
            drawKeys(menu);
            break;
        case MenuPage::Quit:
            drawQuit(menu);
            break;
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

void MenuView::drawMain(Menu &menu) {
    if (wideButton("Resume")) menu.close();
    for (MenuPage p :
         {MenuPage::Save, MenuPage::Load, MenuPage::Options, MenuPage::Keys, MenuPage::Quit})
        if (wideButton(menuPageTitle(p))) menu.show(p);
    if (!menu.message().empty()) ImGui::TextWrapped("%s", menu.message().c_str());
    ImGui::TextDisabled("Esc or B: back to the game");
}

void MenuView::drawSlots(Menu &menu, bool saving) {
    if (auto asked = menu.overwriteAsked()) {
        ImGui::TextWrapped("%s is in use: save over it?", slotTitle(*asked).c_str());
        if (ImGui::Button("Save over it")) menu.confirmOverwrite();
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) menu.back();
        return;
    }
    if (wideButton("Back")) {
        menu.back();
        return;
    }
    if (saving) {
        ImGui::SetNextItemWidth(-font_ * 4);
        ImGui::InputText("Name", &menu.saveName());
    }
    if (!menu.message().empty()) ImGui::TextWrapped("%s", menu.message().c_str());
    ImGui::BeginChild("slots", ImVec2(0, 0), false, ImGuiWindowFlags_NavFlattened);
    const float pictureH = ImGui::GetTextLineHeightWithSpacing() * 3;
    const ImVec2 pictureSize(pictureH * 4 / 3, pictureH);
    // The quick slot of F5 and F9 is loaded from here; it is saved by F5 alone.
    for (int n = saving ? 1 : kQuickSlot; n <= kQuickSaveSlots; ++n) {
        const SlotView &v = menu.slots().slot(n);
        if (n == kQuickSlot && v.empty) continue;
        ImGui::PushID(n);
        const ImVec2 start = ImGui::GetCursorPos();
        const bool chosen = ImGui::Selectable(
            "##slot", false, ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0, pictureH));
        ImGui::SetCursorPos(start);
        if (void *t = picture(n, v))
            ImGui::Image(static_cast<ImTextureID>(t), pictureSize);
        else
            ImGui::Dummy(pictureSize);
        ImGui::SameLine();
        ImGui::BeginGroup();
        if (n == kQuickSlot)
            ImGui::TextUnformatted("Quick save (F5, F9)");
        else
            ImGui::Text("Slot %d", n);
        if (v.empty) {
            ImGui::TextDisabled("Empty slot");
        } else if (!v.error.empty()) {
            ImGui::TextWrapped("Cannot be loaded: %s", v.error.c_str());
        } else {
            ImGui::TextUnformatted(v.save.name.c_str());
            ImGui::TextDisabled("Disc %d \u2013 %s \u2013 %s", v.save.disc, v.save.shot.c_str(),
                                when(v.save.time).c_str());
        }
        ImGui::EndGroup();
        ImGui::PopID();
        if (chosen) {
            if (saving)
                menu.saveTo(n);
            else
                menu.loadFrom(n);
        }
    }
    ImGui::EndChild();
}

void MenuView::drawOptions(Menu &menu) {
    Settings &s = menu.settings();
    bool changed = false;
    if (wideButton("Back")) {
        menu.back();
        return;
    }
    ImGui::PushItemWidth(-font_ * 9);
    changed |= ImGui::SliderInt("Master volume", &s.masterVolume, 0, 100, "%d%%");
    changed |= ImGui::SliderInt("Music volume", &s.musicVolume, 0, 100, "%d%%");
    changed |= ImGui::SliderInt("Effects volume", &s.effectsVolume, 0, 100, "%d%%");
    changed |= ImGui::Checkbox("Mute", &s.mute);
    int synth = static_cast<int>(s.synth);
    if (comboOf("Music synth", synth, {"As installed", "FM", "General MIDI"})) {
        s.synth = static_cast<MusicSynth>(synth);
        changed = true;
    }
    if (s.synth == MusicSynth::GeneralMidi) {
        std::vector<std::string> fonts = {"(the system's default)"};
        int current = 0;
        for (const auto &f : installedSoundFonts()) {
            fonts.push_back(f.string());
            if (f.string() == s.soundFont) current = static_cast<int>(fonts.size()) - 1;
        }
        if (comboOf("SoundFont", current, fonts)) {
            s.soundFont = current == 0 ? std::string() : fonts[static_cast<std::size_t>(current)];
            changed = true;
        }
        if (ImGui::InputText("SoundFont path", &s.soundFont, ImGuiInputTextFlags_EnterReturnsTrue))
            changed = true;
    }
    ImGui::TextDisabled("A change of synth or SoundFont takes effect at the next start.");
    int scaling = static_cast<int>(s.scaling);
    if (comboOf("Scaling", scaling, {"Sharp", "Smooth", "Integer"})) {
        s.scaling = static_cast<Scaling>(scaling);
        changed = true;
    }
    changed |= ImGui::Checkbox("Aspect correction (4:3)", &s.aspectCorrection);
    changed |= ImGui::Checkbox("Fullscreen", &s.fullscreen);
    changed |= ImGui::Checkbox("Pause when the window loses focus", &s.pauseOnFocusLoss);
    changed |= ImGui::Checkbox("On-screen messages", &s.messages);
    ImGui::PopItemWidth();
    if (changed) menu.settingsChanged();
}

void MenuView::drawKeys(Menu &menu) {
    KeyMap &keys = menu.settings().keys;
    if (wideButton("Back")) {
        menu.back();
        return;
    }
    static const std::vector<std::string> sources = KeyMap::sources();
    static const std::vector<std::string> targets = KeyMap::targets();
    ImGui::TextUnformatted("Bind a key or button:");
    ImGui::PushItemWidth(font_ * 8);
    comboOf("##source", bindSource_, sources);
    ImGui::SameLine();
    ImGui::TextUnformatted("to");
    ImGui::SameLine();
    comboOf("##target", bindTarget_, targets);
    ImGui::PopItemWidth();
    ImGui::SameLine();
    if (ImGui::Button("Bind")) {
        std::string error;
        if (keys.bind(sources[static_cast<std::size_t>(bindSource_)],
                      targets[static_cast<std::size_t>(bindTarget_)], error))
            menu.settingsChanged();
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset all")) {
        keys.resetAll();
        menu.settingsChanged();
    }
    ImGui::BeginChild("keys", ImVec2(0, 0), false, ImGuiWindowFlags_NavFlattened);
    if (ImGui::BeginTable("table", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Key");
        ImGui::TableSetupColumn("Does");
        ImGui::TableSetupColumn("");
        ImGui::TableHeadersRow();
        // Bound keys first, each with its reset; then the host's own keys; then the rest.
        for (const auto &[source, target] : keys.bindings()) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(source.c_str());
            ImGui::TableNextColumn();
            ImGui::Text("%s (bound)", target.c_str());
            ImGui::TableNextColumn();
            ImGui::PushID(source.c_str());
            if (ImGui::SmallButton("Reset")) {
                keys.reset(source);
                menu.settingsChanged();
                ImGui::PopID();
                break;  // the map changed under the loop
            }
            ImGui::PopID();
        }
        for (const char *source : {"F1", "F5", "F9", "F10", "F12", "PadStart"}) {
            if (keys.isBound(source)) continue;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(source);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(targetName(keys.target(source)).c_str());
        }
        for (const FixedKey &k : kFixedKeys) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(k.keys);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(k.does);
        }
        ImGui::EndTable();
    }
    ImGui::EndChild();
}

void MenuView::drawQuit(Menu &menu) {
    ImGui::TextWrapped("End the game? What was not saved is lost.");
    if (ImGui::Button("Quit the game")) menu.confirmQuit();
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) menu.back();
}

}  // namespace vpc
