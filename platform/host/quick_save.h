// Quick-save and quick-restore: a host feature (F5/F9 in the window, the
// script actions "quicksave N" and "quickload N") that the game's code
// carries out through hooks it installs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vpc {

inline constexpr int kQuickSaveSlots = 9;

using QuickSaveHook = std::function<bool(int slot)>;

// The player installs these; without them the keys and actions do nothing.
void setQuickSaveHooks(QuickSaveHook save, QuickSaveHook load);
bool quickSave(int slot);
bool quickLoad(int slot);

// Why the last quick-save failed ("disk full", "nothing to save yet"), set by
// the hook; empty when it did not say.
void setQuickSaveFailure(std::string why);
const std::string &quickSaveFailure();

// Where slot N is kept: $XDG_DATA_HOME/qvx/saves/slotN.qvs (or ~/.local/share/...).
std::filesystem::path quickSavePath(int slot);

// Registers the script actions quicksave N and quickload N.
void registerQuickSaveScriptActions();

}  // namespace vpc
