#include "platform/host/menu/menu.h"

#include <utility>

namespace vpc {

const char *menuPageTitle(MenuPage p) {
    switch (p) {
        case MenuPage::Main:
            return "Resume";
        case MenuPage::Save:
            return "Save game";
        case MenuPage::Load:
            return "Load game";
        case MenuPage::Options:
            return "Options";
        case MenuPage::Keys:
            return "Keys";
        case MenuPage::Quit:
            return "Quit";
    }
    return "";
}

void Menu::open(MenuPage page) {
    open_ = true;
    quit_ = false;
    message_.clear();
    slots_.refresh();
    show(page);
}

void Menu::close() {
    open_ = false;
    overwrite_.reset();
}

void Menu::show(MenuPage page) {
    page_ = page;
    overwrite_.reset();
    if (page == MenuPage::Save) saveName_ = slots_.defaultName();
}

void Menu::back() {
    if (overwrite_) {
        overwrite_.reset();
        message_.clear();
    } else if (page_ != MenuPage::Main) {
        show(MenuPage::Main);
    } else {
        close();
    }
}

void Menu::saveTo(int slot) {
    overwrite_.reset();
    auto r = slots_.save(slot, saveName_, false, currentSavePicture(), message_);
    if (r == SaveSlots::SaveResult::AskFirst) overwrite_ = slot;
    if (r == SaveSlots::SaveResult::Failed) message_ = "Could not save: " + message_;
    if (r == SaveSlots::SaveResult::Saved) {
        settings_.quickSlot = slot;
        changed_ = true;
    }
}

void Menu::confirmOverwrite() {
    if (!overwrite_) return;
    const int slot = *overwrite_;
    overwrite_.reset();
    auto r = slots_.save(slot, saveName_, true, currentSavePicture(), message_);
    if (r == SaveSlots::SaveResult::Failed) message_ = "Could not save: " + message_;
    if (r == SaveSlots::SaveResult::Saved) {
        settings_.quickSlot = slot;
        changed_ = true;
    }
}

void Menu::loadFrom(int slot) {
    if (!slots_.load(slot, message_)) return;
    settings_.quickSlot = slot;
    changed_ = true;
    close();
}

}  // namespace vpc
