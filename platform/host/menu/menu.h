// SPDX-License-Identifier: GPL-3.0-or-later
// The in-game menu as a model apart from its drawing: which page is open,
// the slot chosen, the questions it asks, what it last said. The window draws
// it (platform/host/sdl/menu_view.cpp) and tests drive it without one.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/host/menu/save_slots.h"
#include "platform/host/menu/settings.h"

namespace vpc {

enum class MenuPage { Main, Save, Load, Options, Keys, Discs, Quit };

const char *menuPageTitle(MenuPage p);  // "Resume", "Save game", ...

class Menu {
  public:
    Menu(SaveSlots &slots, Settings &settings) : slots_(slots), settings_(settings) {}

    bool isOpen() const { return open_; }
    void open(MenuPage page = MenuPage::Main);
    void close();
    MenuPage page() const { return page_; }
    void show(MenuPage page);
    // Esc or the controller's B: a question is dropped, a page goes back to
    // the first, the first page closes the menu.
    void back();

    SaveSlots &slots() { return slots_; }
    Settings &settings() { return settings_; }

    // Save page. The name typed for the next save; it starts as the default.
    std::string &saveName() { return saveName_; }
    void saveTo(int slot);
    // The slot waiting for "save over it?", if any.
    std::optional<int> overwriteAsked() const { return overwrite_; }
    void confirmOverwrite();
    // Load page: a successful load closes the menu.
    void loadFrom(int slot);

    // Quit page: asks first; quitConfirmed() tells the host to end the game.
    void confirmQuit() { quit_ = true; }
    bool quitConfirmed() const { return quit_; }

    // Options and Keys pages: the host applies the settings and writes the
    // file when this is set, then clears it.
    void settingsChanged() { changed_ = true; }
    bool takeSettingsChange() { return std::exchange(changed_, false); }

    // Keys page: the key or button to bind and what it is to do, chosen
    // from lists or by pressing it: the host hands the next key or button
    // pressed to captured() while capturing() says which is asked for (Esc
    // cancels).
    enum class Capture { None, Source, Target };
    std::string &bindSource() { return bindSource_; }
    std::string &bindTarget() { return bindTarget_; }
    void beginCapture(Capture c) { capture_ = c; }
    Capture capturing() const { return capture_; }
    void captured(const std::string &name);
    void cancelCapture() { capture_ = Capture::None; }
    void bind();

    // Discs page: the discs of drive D:'s set and the one in the drive; a
    // choice waits in takeDiscChoice() for the host to put the disc in.
    void setDiscs(std::size_t count, std::size_t current);
    std::size_t discCount() const { return discCount_; }
    std::size_t currentDisc() const { return currentDisc_; }
    void chooseDisc(std::size_t disc);
    std::optional<std::size_t> takeDiscChoice() { return std::exchange(discChoice_, std::nullopt); }

    // What the menu last said ("Saved to slot 3", "Slot 2 is empty").
    const std::string &message() const { return message_; }

  private:
    SaveSlots &slots_;
    Settings &settings_;
    bool open_ = false;
    MenuPage page_ = MenuPage::Main;
    std::string saveName_;
    std::optional<int> overwrite_;
    bool quit_ = false;
    bool changed_ = false;
    std::string message_;
    std::string bindSource_ = "K", bindTarget_ = "KpPlus";
    Capture capture_ = Capture::None;
    std::size_t discCount_ = 0, currentDisc_ = 0;
    std::optional<std::size_t> discChoice_;
};

// The menu's volume sliders move this many percent a key press (Left, Right,
// the d-pad); with Shift one percent.
inline constexpr int kMenuVolumeStep = 5;

}  // namespace vpc
