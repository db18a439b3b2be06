// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/quick_save.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/data_dir.h"
#include "platform/host/headless/script.h"
#include "platform/host/menu/save_file.h"
#include "platform/host/menu/save_slots.h"

namespace vpc {
namespace {
GameSaveHooks g_hooks;
std::function<SavePicture()> g_picture;
std::string g_failure;

std::optional<ScriptAction> parseSlot(const std::vector<std::string> &args, std::string &expected,
                                      bool saving) {
    int slot = 0;
    if (args.size() == 1 && args[0] == "quick") {
        slot = kQuickSlot;
    } else if (args.size() != 1 || args[0].size() != 1 || args[0][0] < '1' ||
               args[0][0] > '0' + kQuickSaveSlots) {
        expected = std::string("a slot number from 1 to ") + std::to_string(kQuickSaveSlots) +
                   " or \"quick\"";
        return std::nullopt;
    } else {
        slot = args[0][0] - '0';
    }
    return ScriptAction([slot, saving](Machine &, std::int64_t) {
        if (saving)
            quickSave(slot);
        else
            quickLoad(slot);
    });
}
}  // namespace

void setGameSaveHooks(GameSaveHooks hooks) {
    g_hooks = std::move(hooks);
}
const GameSaveHooks &gameSaveHooks() {
    return g_hooks;
}

void setSavePictureSource(std::function<SavePicture()> source) {
    g_picture = std::move(source);
}
SavePicture currentSavePicture() {
    return g_picture ? g_picture() : SavePicture{};
}

bool quickSave(int slot, std::string &message) {
    SaveSlots slots(gameSaveDirectory(), g_hooks);
    const bool saved = slots.quickSave(slot, currentSavePicture(), message);
    g_failure = saved ? std::string() : message;
    return saved;
}
bool quickLoad(int slot, std::string &message) {
    SaveSlots slots(gameSaveDirectory(), g_hooks);
    return slots.load(slot, message);
}
bool quickSave(int slot) {
    std::string message;
    return quickSave(slot, message);
}
bool quickLoad(int slot) {
    std::string message;
    return quickLoad(slot, message);
}

const std::string &quickSaveFailure() {
    return g_failure;
}

std::filesystem::path saveDirectory() {
    std::filesystem::path base = userDataHome();
    if (base.empty()) base = std::filesystem::temp_directory_path();
    return base / "qvx" / "saves";
}

std::string saveFolderName(const std::string &game) {
    std::string name;
    for (char c : game) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        name += plain ? c : c == ' ' ? '-' : '_';
    }
    return name.empty() ? std::string("unknown-game") : name;
}

std::filesystem::path gameSaveDirectory() {
    return saveDirectory() / saveFolderName(g_hooks.game ? g_hooks.game() : std::string());
}

std::filesystem::path quickSavePath(int slot) {
    return SaveSlots::slotPath(gameSaveDirectory(), slot);
}

void registerQuickSaveScriptActions() {
    registerScriptAction("quicksave", [](const std::vector<std::string> &a, std::string &e) {
        return parseSlot(a, e, true);
    });
    registerScriptAction("quickload", [](const std::vector<std::string> &a, std::string &e) {
        return parseSlot(a, e, false);
    });
}

}  // namespace vpc
