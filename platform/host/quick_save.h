// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and restoring the game: a host feature (the menu's save and load
// pages, F5/F9 in the window, the script actions "quicksave N" and
// "quickload N") carried out through hooks the game's code installs. The
// game keeps its own record of its state; the host keeps it in slot files
// (platform/host/menu/save_file.h) with what the menu shows of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vpc {

struct FrameView;
struct SavePicture;

// The nine named slots, 1 ... 9, and the quick slot of F5 and F9 apart from them.
inline constexpr int kQuickSaveSlots = 9;
inline constexpr int kQuickSlot = 0;

// What the host shows of a game record: the shot and the disc (1, 2, ...).
struct SaveSummary {
    std::string shot;
    int disc = 0;
};

struct GameSaveHooks {
    // The record of the running game; nothing when there is none yet.
    std::function<std::optional<std::vector<std::uint8_t>>()> capture;
    // Checks a record; nothing when it is not a whole record of this game.
    std::function<std::optional<SaveSummary>(std::span<const std::uint8_t>)> describe;
    // Asks for the game to go back to a record (already checked by describe).
    std::function<bool(std::span<const std::uint8_t>)> restore;
    // The running game as its saves name it: the volume label and the data
    // directory without their disc numbers ("QVXDEMO TORVA"). Each game's
    // slots are kept apart; empty when the game is not known yet.
    std::function<std::string()> game;
    // Why a record cannot be loaded into the running game now (its disc or
    // its shot is not there, its data path leads elsewhere); empty when it can.
    std::function<std::string(std::span<const std::uint8_t>)> check;
};

// The player installs these; without them saving and loading do nothing.
void setGameSaveHooks(GameSaveHooks hooks);
const GameSaveHooks &gameSaveHooks();

// The host that shows the screen sets where a save's picture comes from.
void setSavePictureSource(std::function<SavePicture()> source);
SavePicture currentSavePicture();

// Save to / load from slot N (1 ... 9, or kQuickSlot). `message` says what
// happened, in words for the player ("Saved to slot 3", "Slot 2 is empty", ...).
bool quickSave(int slot, std::string &message);
bool quickLoad(int slot, std::string &message);
bool quickSave(int slot);
bool quickLoad(int slot);

// Why the last quickSave(slot) failed ("disk full", "nothing to save yet").
const std::string &quickSaveFailure();

// Where the slots are kept: $XDG_DATA_HOME/qvx/saves (or ~/.local/share/...),
// in a folder for each game (QVXDEMO-TORVA) named by the game hook; slot N is
// slotN.qvs there, the quick slot quick.qvs.
std::filesystem::path saveDirectory();
std::filesystem::path gameSaveDirectory();
std::filesystem::path quickSavePath(int slot);
// The folder name of a game's saves: letters, digits, '_' and '-' only.
std::string saveFolderName(const std::string &game);

// Registers the script actions quicksave N and quickload N.
void registerQuickSaveScriptActions();

}  // namespace vpc
