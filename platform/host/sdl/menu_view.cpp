// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/menu_view.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <ctime>

#include "platform/host/menu/key_help.h"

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

// A volume slider whose keys (Left, Right, the d-pad) step kMenuVolumeStep
// percent, one with Shift; the mouse drags it as any slider.
bool volumeSlider(const char *label, int &value) {
    const int before = value;
    bool changed = ImGui::SliderInt(label, &value, 0, 100, "%d%%");
    if (!ImGui::IsItemFocused()) return changed;
    const ImGuiIO &io = ImGui::GetIO();
    const bool left = ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_LeftArrow], true) ||
                      ImGui::IsNavInputTest(ImGuiNavInput_DpadLeft, ImGuiInputReadMode_Repeat);
    const bool right = ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_RightArrow], true) ||
                       ImGui::IsNavInputTest(ImGuiNavInput_DpadRight, ImGuiInputReadMode_Repeat);
    if (left == right) return changed;
    const int step = io.KeyShift ? 1 : kMenuVolumeStep;
    value = std::clamp(before + (right ? step : -step), 0, 100);
    return true;
}

int indexOf(const std::vector<std::string> &items, const std::string &name) {
    const auto it = std::find(items.begin(), items.end(), name);
    return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

}  // namespace

void releaseImGuiInput() {
    ImGuiIO &io = ImGui::GetIO();
    io.ClearInputKeys();
    io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
    for (bool &b : io.MouseDown) b = false;
    ImGui::ClearActiveID();
    ImGui::SetWindowFocus(nullptr);
}

MenuView::~MenuView() {
    forget();
}

void MenuView::reset() {
    wasOpen_ = false;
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
        case MenuPage::Discs:
            drawDiscs(menu);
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
    for (MenuPage p : {MenuPage::Save, MenuPage::Load, MenuPage::Options, MenuPage::Keys,
                       MenuPage::Discs, MenuPage::Quit})
        if (wideButton(menuPageTitle(p))) menu.show(p);
    if (!menu.message().empty()) ImGui::TextWrapped("%s", menu.message().c_str());
    ImGui::TextDisabled("Esc or B: back to the game");
}

void MenuView::drawSlots(Menu &menu, bool saving) {
    if (auto asked = menu.overwriteAsked()) {
        ImGui::TextWrapped("%s is in use: save over it?", slotTitle(*asked).c_str());
        if (ImGui::Button("Save over it")) menu.confirmOverwrite();
        ImGui::SameLine();
        // The safe answer has the focus: Enter keeps the old save.
        if (!askFocused_) ImGui::SetKeyboardFocusHere();
        askFocused_ = true;
        if (ImGui::Button("Cancel")) menu.back();
        return;
    }
    askFocused_ = false;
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
    changed |= volumeSlider("Master volume", s.masterVolume);
    changed |= volumeSlider("Music volume", s.musicVolume);
    changed |= volumeSlider("Effects volume", s.effectsVolume);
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
    int shader = static_cast<int>(s.shader);
    if (comboOf("Shader", shader, {"None", "CRT", "Sharp bilinear"})) {
        s.shader = static_cast<Shader>(shader);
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
    static const std::vector<std::string> targets = KeyMap::targets();
    const Menu::Capture capture = menu.capturing();
    // Each choice on a line of its own, so Up and Down reach them all.
    auto chooser = [&](const char *label, Menu::Capture c, const std::string &name) {
        ImGui::PushID(label);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(label);
        ImGui::SameLine(font_ * 9);
        const std::string text =
            capture == c ? std::string("Press a key or button (Esc cancels)") : name + "###pick";
        if (ImGui::Button(text.c_str(), ImVec2(font_ * 16, 0))) menu.beginCapture(c);
        ImGui::PopID();
    };
    chooser("Key or button", Menu::Capture::Source, menu.bindSource());
    chooser("Sends the key", Menu::Capture::Target, menu.bindTarget());
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("or does");
    ImGui::SameLine(font_ * 9);
    ImGui::SetNextItemWidth(font_ * 16);
    int target = indexOf(targets, menu.bindTarget());
    if (comboOf("##target", target, targets))
        menu.bindTarget() = targets[static_cast<std::size_t>(target)];
    if (ImGui::Button("Bind", ImVec2(font_ * 9 + font_ * 16, 0))) menu.bind();
    if (ImGui::Button("Reset all", ImVec2(font_ * 9 + font_ * 16, 0))) {
        keys.resetAll();
        menu.settingsChanged();
    }
    if (!menu.message().empty()) ImGui::TextWrapped("%s", menu.message().c_str());
    ImGui::BeginChild("keys", ImVec2(0, 0), false, ImGuiWindowFlags_NavFlattened);
    if (ImGui::BeginTable("table", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Key");
        ImGui::TableSetupColumn("Does");
        ImGui::TableSetupColumn("");
        ImGui::TableHeadersRow();
        // Bound keys first, each with its reset; then the mapper's keys as
        // they are by default; then the keys nobody rebinds.
        for (const auto &[source, bound] : keys.bindings()) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(source.c_str());
            ImGui::TableNextColumn();
            ImGui::Text("%s (bound)", bound.c_str());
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
        static const std::vector<std::string> sources = KeyMap::sources();
        for (const std::string &source : sources) {
            if (keys.isBound(source) ||
                KeyMap::defaultTarget(source).kind != KeyTarget::Kind::Action)
                continue;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(source.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(targetName(keys.target(source)).c_str());
        }
        for (const KeyHelp &k : fixedKeys()) {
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

void MenuView::drawDiscs(Menu &menu) {
    if (wideButton("Back")) {
        menu.back();
        return;
    }
    const std::size_t n = menu.discCount();
    if (n == 0) {
        ImGui::TextWrapped("Drive D: holds no disc.");
        return;
    }
    ImGui::TextWrapped(
        "Drive D: holds disc %zu of %zu. Choose the disc to put in:", menu.currentDisc() + 1, n);
    for (std::size_t d = 0; d < n; ++d) {
        const std::string label =
            "Disc " + std::to_string(d + 1) + (d == menu.currentDisc() ? "  (in the drive)" : "");
        if (wideButton(label.c_str())) menu.chooseDisc(d);
    }
    if (!menu.message().empty()) ImGui::TextWrapped("%s", menu.message().c_str());
    ImGui::TextDisabled("Ctrl+F4 puts in the next disc without the menu.");
}

void MenuView::drawQuit(Menu &menu) {
    ImGui::TextWrapped("End the game? What was not saved is lost.");
    if (ImGui::Button("Quit the game")) menu.confirmQuit();
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) menu.back();
}

}  // namespace vpc
