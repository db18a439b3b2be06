#include "platform/host/menu/save_slots.h"

#include <chrono>

namespace vpc {

std::string defaultSaveName(int disc, const std::string &shot) {
    std::string base = shot;
    if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    return "Disc " + std::to_string(disc) + " \u2013 " + base;
}

SaveSlots::SaveSlots(std::filesystem::path dir, GameSaveHooks hooks)
    : dir_(std::move(dir)), hooks_(std::move(hooks)) {
    refresh();
}

std::filesystem::path SaveSlots::path(int n) const {
    return dir_ / ("slot" + std::to_string(n) + ".qvs");
}

SlotView SaveSlots::read(int n) const {
    SlotView v;
    std::error_code ec;
    if (!std::filesystem::exists(path(n), ec)) return v;
    v.empty = false;
    auto save = readSaveFile(path(n), v.error);
    if (!save) return v;
    std::optional<SaveSummary> summary;
    if (hooks_.describe) summary = hooks_.describe(save->state);
    if (!summary) {
        v.error = "the save file does not hold a game of this movie";
        return v;
    }
    if (save->version == 1) {
        // The first saves knew nothing of names and times: make them up from
        // the record and the file.
        save->shot = summary->shot;
        save->disc = summary->disc;
        save->name = defaultSaveName(summary->disc, summary->shot);
        auto written = std::filesystem::last_write_time(path(n), ec);
        if (!ec) {
            const auto sys = std::chrono::system_clock::now() +
                             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 written - std::filesystem::file_time_type::clock::now());
            save->time =
                std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
        }
    }
    v.save = std::move(*save);
    return v;
}

void SaveSlots::refresh() {
    for (int n = 1; n <= kQuickSaveSlots; ++n) slots_[n - 1] = read(n);
}

const SlotView &SaveSlots::slot(int n) const {
    return slots_.at(static_cast<std::size_t>(n - 1));
}

std::string SaveSlots::defaultName() const {
    if (!hooks_.capture || !hooks_.describe) return {};
    auto record = hooks_.capture();
    if (!record) return {};
    auto summary = hooks_.describe(*record);
    return summary ? defaultSaveName(summary->disc, summary->shot) : std::string();
}

SaveSlots::SaveResult SaveSlots::save(int n, const std::string &name, bool overwrite,
                                      const SavePicture &picture, std::string &message) {
    if (n < 1 || n > kQuickSaveSlots) {
        message = "There is no slot " + std::to_string(n);
        return SaveResult::Failed;
    }
    std::optional<std::vector<std::uint8_t>> record;
    if (hooks_.capture) record = hooks_.capture();
    std::optional<SaveSummary> summary;
    if (record && hooks_.describe) summary = hooks_.describe(*record);
    if (!summary) {
        message = "nothing to save yet";
        return SaveResult::Failed;
    }
    if (!slot(n).empty && !overwrite) {
        message = "Slot " + std::to_string(n) + " is in use: save over it?";
        return SaveResult::AskFirst;
    }
    SaveFile f;
    f.name = name.empty() ? defaultSaveName(summary->disc, summary->shot) : name;
    f.time = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
    f.disc = summary->disc;
    f.shot = summary->shot;
    f.picture = picture;
    f.state = std::move(*record);
    std::string error;
    if (!writeSaveFile(path(n), f, error)) {
        message = error;
        return SaveResult::Failed;
    }
    slots_[n - 1] = read(n);
    message = "Saved to slot " + std::to_string(n);
    return SaveResult::Saved;
}

bool SaveSlots::quickSave(int n, const SavePicture &picture, std::string &message) {
    std::string name;
    if (n >= 1 && n <= kQuickSaveSlots) {
        const SlotView &old = slot(n);
        // A name the player gave stays; one that only named the old shot follows the new one.
        if (!old.empty && old.error.empty() &&
            old.save.name != defaultSaveName(old.save.disc, old.save.shot))
            name = old.save.name;
    }
    return save(n, name, true, picture, message) == SaveResult::Saved;
}

bool SaveSlots::load(int n, std::string &message) {
    if (n < 1 || n > kQuickSaveSlots) {
        message = "There is no slot " + std::to_string(n);
        return false;
    }
    slots_[n - 1] = read(n);
    const SlotView &v = slot(n);
    if (v.empty) {
        message = "Slot " + std::to_string(n) + " is empty";
        return false;
    }
    if (!v.error.empty()) {
        message = "Slot " + std::to_string(n) + " cannot be loaded: " + v.error;
        return false;
    }
    if (!hooks_.restore || !hooks_.restore(v.save.state)) {
        message = "Slot " + std::to_string(n) + " cannot be loaded now";
        return false;
    }
    message = "Loaded slot " + std::to_string(n);
    return true;
}

}  // namespace vpc
