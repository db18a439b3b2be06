// SPDX-License-Identifier: GPL-3.0-or-later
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
        case MenuPage::Discs:
            return "Discs";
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
    capture_ = Capture::None;
}

void Menu::show(MenuPage page) {
    page_ = page;
    overwrite_.reset();
    capture_ = Capture::None;
    if (page == MenuPage::Save) saveName_ = slots_.defaultName();
}

void Menu::back() {
    if (capture_ != Capture::None) {
        capture_ = Capture::None;
    } else if (overwrite_) {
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

void Menu::captured(const std::string &name) {
    if (capture_ == Capture::Source) bindSource_ = name;
    if (capture_ == Capture::Target) bindTarget_ = name;
    capture_ = Capture::None;
}

void Menu::bind() {
    std::string error;
    if (!settings_.keys.bind(bindSource_, bindTarget_, error)) {
        message_ = error;
        return;
    }
    message_ = bindSource_ + " now does " + bindTarget_;
    changed_ = true;
}

void Menu::setDiscs(std::size_t count, std::size_t current) {
    discCount_ = count;
    currentDisc_ = current;
}

void Menu::chooseDisc(std::size_t disc) {
    if (disc >= discCount_) return;
    discChoice_ = disc;
    currentDisc_ = disc;
    message_ = "Disc " + std::to_string(disc + 1) + " of " + std::to_string(discCount_) +
               " is in drive D:";
}

}  // namespace vpc
