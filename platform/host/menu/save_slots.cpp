// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/save_slots.h"

#include <cctype>
#include <chrono>
#include <ctime>

namespace vpc {

std::string defaultSaveName(int disc, const std::string &shot) {
    std::string base = shot;
    if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    return "Disc " + std::to_string(disc) + " \u2013 " + base;
}

std::string slotTitle(int n) {
    return n == kQuickSlot ? "The quick slot" : "Slot " + std::to_string(n);
}

namespace {
// "slot 3", "the quick slot": a slot in the middle of a sentence.
std::string slotWords(int n) {
    std::string t = slotTitle(n);
    t[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
    return t;
}
bool validSlot(int n) {
    return n >= kQuickSlot && n <= kQuickSaveSlots;
}
}  // namespace

SaveSlots::SaveSlots(std::filesystem::path dir, GameSaveHooks hooks)
    : dir_(std::move(dir)), hooks_(std::move(hooks)) {
    refresh();
}

std::filesystem::path SaveSlots::slotPath(const std::filesystem::path &dir, int n) {
    return dir / (n == kQuickSlot ? std::string("quick.qvs") : "slot" + std::to_string(n) + ".qvs");
}

std::filesystem::path SaveSlots::path(int n) const {
    return slotPath(dir_, n);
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
    const std::string game = hooks_.game ? hooks_.game() : std::string();
    if (!save->game.empty() && !game.empty() && save->game != game) {
        v.error = "it is a save of another game (" + save->game + ")";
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
    for (int n = kQuickSlot; n <= kQuickSaveSlots; ++n)
        slots_[static_cast<std::size_t>(n)] = read(n);
}

const SlotView &SaveSlots::slot(int n) const {
    return slots_.at(static_cast<std::size_t>(n));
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
    if (!validSlot(n)) {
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
        message = slotTitle(n) + " is in use: save over it?";
        return SaveResult::AskFirst;
    }
    SaveFile f;
    f.name = name.empty() ? defaultSaveName(summary->disc, summary->shot) : name;
    f.time = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
    f.disc = summary->disc;
    f.shot = summary->shot;
    if (hooks_.game) f.game = hooks_.game();
    f.picture = picture;
    f.state = std::move(*record);
    std::string error;
    if (!writeSaveFile(path(n), f, error)) {
        message = error;
        return SaveResult::Failed;
    }
    slots_[static_cast<std::size_t>(n)] = read(n);
    message = "Saved to " + slotWords(n);
    return SaveResult::Saved;
}

bool SaveSlots::quickSave(int n, const SavePicture &picture, std::string &message) {
    std::string name;
    if (n == kQuickSlot) {
        // The disc and shot, and when: "Disc 1 – MODES2, 14:03".
        std::optional<std::vector<std::uint8_t>> record;
        if (hooks_.capture) record = hooks_.capture();
        std::optional<SaveSummary> summary;
        if (record && hooks_.describe) summary = hooks_.describe(*record);
        if (summary) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char hhmm[16];
            std::strftime(hhmm, sizeof hhmm, "%H:%M", &local);
            name = defaultSaveName(summary->disc, summary->shot) + ", " + hhmm;
        }
    } else if (validSlot(n)) {
        const SlotView &old = slot(n);
        // A name the player gave stays; one that only named the old shot follows the new one.
        if (!old.empty && old.error.empty() &&
            old.save.name != defaultSaveName(old.save.disc, old.save.shot))
            name = old.save.name;
    }
    return save(n, name, true, picture, message) == SaveResult::Saved;
}

bool SaveSlots::load(int n, std::string &message) {
    if (!validSlot(n)) {
        message = "There is no slot " + std::to_string(n);
        return false;
    }
    slots_[static_cast<std::size_t>(n)] = read(n);
    const SlotView &v = slot(n);
    if (v.empty) {
        message = slotTitle(n) + " is empty";
        return false;
    }
    if (!v.error.empty()) {
        message = slotTitle(n) + " cannot be loaded: " + v.error;
        return false;
    }
    if (hooks_.check) {
        if (std::string why = hooks_.check(v.save.state); !why.empty()) {
            message = slotTitle(n) + " cannot be loaded: " + why;
            return false;
        }
    }
    if (!hooks_.restore || !hooks_.restore(v.save.state)) {
        message = slotTitle(n) + " cannot be loaded now";
        return false;
    }
    message = "Loaded " + slotWords(n);
    return true;
}

}  // namespace vpc
