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

enum class MenuPage { Main, Save, Load, Options, Keys, Quit };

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
};

}  // namespace vpc
