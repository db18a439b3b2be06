#include "platform/host/quick_save.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/headless/script.h"

namespace vpc {
namespace {
QuickSaveHook g_save, g_load;
std::string g_failure;

std::optional<ScriptAction> parseSlot(const std::vector<std::string> &args, std::string &expected,
                                      bool saving) {
    int slot = 0;
    if (args.size() != 1 || args[0].size() != 1 || args[0][0] < '1' ||
        args[0][0] > '0' + kQuickSaveSlots) {
        expected = std::string("a slot number from 1 to ") + std::to_string(kQuickSaveSlots);
        return std::nullopt;
    }
    slot = args[0][0] - '0';
    return ScriptAction([slot, saving](Machine &, std::int64_t) {
        if (saving)
            quickSave(slot);
        else
            quickLoad(slot);
    });
}
}  // namespace

void setQuickSaveHooks(QuickSaveHook save, QuickSaveHook load) {
    g_save = std::move(save);
    g_load = std::move(load);
}

bool quickSave(int slot) {
    g_failure.clear();
    return g_save && g_save(slot);
}

void setQuickSaveFailure(std::string why) {
    g_failure = std::move(why);
}

const std::string &quickSaveFailure() {
    return g_failure;
}
bool quickLoad(int slot) {
    return g_load && g_load(slot);
}

std::filesystem::path quickSavePath(int slot) {
    std::filesystem::path base;
    if (const char *x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char *h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    return base / "qvx" / "saves" / ("slot" + std::to_string(slot) + ".qvs");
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
