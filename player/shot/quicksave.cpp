// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shot/quicksave.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/host/quick_save.h"
#include "platform/machine/byte_cursor.h"
#include "platform/machine/machine.h"
#include "player/services/localise.h"
#include "player/shot/avenues.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/scores.h"
#include "player/shot/shot_runner.h"
#include "player/startup/startup.h"

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'X', 'Q', 'S', 'A', 'V', '1'};

using Snapshot = QuickSaveRecord;

char dataDriveLetter() {
    return static_cast<char>(DataDriveLetter() ? DataDriveLetter() : 'D');
}

void put16(std::vector<char> &out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

std::vector<char> encode(const Snapshot &s) {
    std::vector<char> out(kMagic, kMagic + sizeof kMagic);
    out.insert(out.end(), s.shot, s.shot + sizeof s.shot);
    out.insert(out.end(), s.dataPath, s.dataPath + sizeof s.dataPath);
    put16(out, s.disc);
    put16(out, static_cast<std::uint16_t>(s.stackPtr));
    for (const auto &e : s.stack) out.insert(out.end(), e, e + kNameLen);
    for (const auto &e : s.store) {
        out.insert(out.end(), e.identifier, e.identifier + kIdentLen);
        out.insert(out.end(), e.value, e.value + kValueLen);
    }
    return out;
}

bool decodeRecord(std::span<const std::uint8_t> record, Snapshot &s) {
    const std::size_t size = sizeof kMagic + kNameLen + kDataPathSize + 4 + kStackDepth * kNameLen +
                             kScoreEntries * (kIdentLen + kValueLen);
    if (record.size() != size || std::memcmp(record.data(), kMagic, sizeof kMagic) != 0)
        return false;
    vpc::ByteCursor in(record, sizeof kMagic);
    auto take = [&](char *dst, std::size_t n) {
        const auto field = in.bytes(n);
        std::memcpy(dst, field.data(), n);
        dst[n - 1] = 0;  // every text ends inside its field
    };
    take(s.shot, kNameLen);
    take(s.dataPath, kDataPathSize);
    s.disc = in.le16();
    s.stackPtr = static_cast<std::int16_t>(in.le16());
    if (s.stackPtr < 0 || s.stackPtr > kStackDepth) return false;
    for (auto &e : s.stack) take(e, kNameLen);
    for (auto &e : s.store) {
        take(e.identifier, kIdentLen);
        take(e.value, kValueLen);
    }
    return true;
}

// A volume label or a data directory without the disc number at its end
// ("QVXDEMO1" is QVXDEMO, "TORVA2/" is TORVA): one name for all of a game's discs.
// The machine's DOS, if a machine runs.
vpc::Dos *machineDos() {
    vpc::Machine *m = vpc::currentMachine();
    return m ? m->findDevice<vpc::Dos>() : nullptr;
}

std::string withoutDiscNumber(std::string s) {
    while (!s.empty() && (s.back() == '/' || s.back() == '\\' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.back()))) s.pop_back();
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Why the running game cannot go back to a record: its disc is not in the
// set, its data path leads out of the data drive or its shot is not on its
// disc. Empty when it can. Asked before anything of the game changes.
std::string whyNotRestorable(const Snapshot &s) {
    vpc::Dos *dos = machineDos();
    const char letter = dataDriveLetter();
    const std::size_t discs = dos ? dos->discCount(letter) : 0;
    if (discs == 0) return std::string("there is no drive ") + letter + ":";
    if (s.disc >= discs)
        return "it needs disc " + std::to_string(s.disc + 1) + ", and the game has " +
               std::to_string(discs);
    std::string path;
    std::string part;
    const std::string dataPath = s.dataPath;
    for (std::size_t i = 0; i <= dataPath.size(); ++i) {
        const char c = i < dataPath.size() ? dataPath[i] : '\\';
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.find(':') != std::string::npos ||
            !vpc::fitsEightThree(part))
            return "its data path " + dataPath + " leads out of the game's folders";
        path += part + "\\";
        part.clear();
    }
    const std::string shot = s.shot;
    if (shot.empty() || shot.find_first_of("/\\") != std::string::npos)
        return "its shot " + shot + " is not a file name";
    // Where the player would open the shot with the record's data path (its
    // aliases and name map included).
    const std::string file = LocaliseWith(s.shot, path.c_str());
    const bool onDataDrive = file.size() > 3 &&
                             std::toupper(static_cast<unsigned char>(file[0])) == letter &&
                             file[1] == ':' && file[2] == '\\';
    std::uint8_t attrib = 0;
    const bool found = onDataDrive
                           ? dos->discHoldsFile(letter, s.disc, file.substr(3))
                           : dos->attributes(file, attrib) == 0 && !(attrib & vpc::kAttrDirectory);
    if (!found) return "its shot " + shot + " is not on disc " + std::to_string(s.disc + 1);
    return {};
}

}  // namespace

void QuickSnapshot(const Shot *shot) {
    if (!shot) return;
    Snapshot s{};
    std::memcpy(s.shot, shot->Name, kNameLen);
    s.shot[kNameLen - 1] = 0;
    std::memcpy(s.dataPath, DataPath(), kDataPathSize);
    s.dataPath[kDataPathSize - 1] = 0;
    if (auto *dos = vpc::pc().findDevice<vpc::Dos>())
        s.disc = static_cast<std::uint16_t>(dos->currentDisc(dataDriveLetter()));
    s.stackPtr = TheShotState().StackPtr;
    std::memcpy(s.stack, TheShotState().Stack, sizeof s.stack);
    std::memcpy(s.store, TheShotState().ScoreStore, sizeof s.store);
    TheShotState().g_snapshot = s;
}

std::optional<std::vector<std::uint8_t>> QuickCapture() {
    if (!TheShotState().g_snapshot) return std::nullopt;
    std::vector<char> bytes = encode(*TheShotState().g_snapshot);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<vpc::SaveSummary> QuickDescribe(std::span<const std::uint8_t> record) {
    Snapshot s{};
    if (!decodeRecord(record, s)) return std::nullopt;
    return vpc::SaveSummary{s.shot, s.disc + 1};
}

std::string QuickGame() {
    vpc::Dos *dos = machineDos();
    const std::string label = withoutDiscNumber(dos ? dos->volumeLabel(dataDriveLetter()) : "");
    const std::string dir = withoutDiscNumber(DataPath());
    if (label.empty() || dir.empty()) return label + dir;
    return label + " " + dir;
}

std::string QuickCheck(std::span<const std::uint8_t> record) {
    Snapshot s{};
    if (!decodeRecord(record, s)) return "the save file does not hold a game of this movie";
    return whyNotRestorable(s);
}

bool QuickRestoreRequest(std::span<const std::uint8_t> record) {
    Snapshot s{};
    if (!decodeRecord(record, s) || !whyNotRestorable(s).empty()) return false;
    TheShotState().g_pending = s;
    return true;
}

bool QuickRestoring() {
    return TheShotState().g_restoring;
}

void QuickLoadPoll() {
    if (!TheShotState().g_pending) return;
    Snapshot s = *TheShotState().g_pending;
    TheShotState().g_pending.reset();
    // Asked again as it happens: the game is left as it is unless the shot is there.
    if (!whyNotRestorable(s).empty()) return;
    if (auto *dos = vpc::pc().findDevice<vpc::Dos>()) dos->changeDisc(dataDriveLetter(), s.disc);
    SetDataPath(s.dataPath);
    std::memcpy(TheShotState().ScoreStore, s.store, sizeof TheShotState().ScoreStore);
    std::memcpy(TheShotState().Stack, s.stack, sizeof TheShotState().Stack);
    TheShotState().StackPtr = s.stackPtr;
    TheShotState().g_restoring = true;
    ExecuteShot(s.shot);
    TheShotState().g_restoring = false;
}

void InstallQuickSave() {
    vpc::setGameSaveHooks(
        {QuickCapture, QuickDescribe, QuickRestoreRequest, QuickGame, QuickCheck});
}
