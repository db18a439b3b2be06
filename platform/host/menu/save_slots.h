// SPDX-License-Identifier: GPL-3.0-or-later
// The save slots of one game as the menu's save and load pages see them: the
// nine named ones and the quick slot of F5 and F9.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "platform/host/menu/save_file.h"
#include "platform/host/quick_save.h"

namespace vpc {

struct SlotView {
    bool empty = true;
    std::string error;  // the file is there but cannot be used: why
    SaveFile save;      // name, time, disc, shot, picture (and the record)
};

// "Disc 1 – MODES2": the name a save gets unless the player gives another.
std::string defaultSaveName(int disc, const std::string &shot);
// "Slot 3", "The quick slot": a slot as a sentence begins with it.
std::string slotTitle(int n);

class SaveSlots {
  public:
    SaveSlots(std::filesystem::path dir, GameSaveHooks hooks);

    // Reads every slot's file again.
    void refresh();
    const SlotView &slot(int n) const;  // kQuickSlot, 1 ... kQuickSaveSlots
    std::filesystem::path path(int n) const;
    static std::filesystem::path slotPath(const std::filesystem::path &dir, int n);

    // The name a save of the running game gets by default; empty when there
    // is nothing to save yet.
    std::string defaultName() const;

    enum class SaveResult { Saved, AskFirst, Failed };
    // Saves the running game in slot n. Over a slot in use it asks first
    // (AskFirst, nothing written) unless `overwrite` is set.
    SaveResult save(int n, const std::string &name, bool overwrite, const SavePicture &picture,
                    std::string &message);
    // Saves without asking. The quick slot (F5) is named by its disc, shot
    // and time; a named slot keeps a name the player gave it.
    bool quickSave(int n, const SavePicture &picture, std::string &message);
    // Restores the game from slot n. A slot that cannot be used (another
    // game's, or one whose disc or shot is not there) changes nothing in the
    // running game, and the message says why.
    bool load(int n, std::string &message);

  private:
    SlotView read(int n) const;

    std::filesystem::path dir_;
    GameSaveHooks hooks_;
    std::array<SlotView, kQuickSaveSlots + 1> slots_;  // by number; 0 is the quick slot
};

}  // namespace vpc
