#include "player/shot/quicksave.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/quick_save.h"
#include "platform/machine/machine.h"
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

bool decode(const std::vector<char> &in, Snapshot &s) {
    const std::size_t size = sizeof kMagic + kNameLen + kDataPathSize + 4 + kStackDepth * kNameLen +
                             kScoreEntries * (kIdentLen + kValueLen);
    if (in.size() != size || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return false;
    const char *p = in.data() + sizeof kMagic;
    auto take = [&](char *dst, std::size_t n) {
        std::memcpy(dst, p, n);
        dst[n - 1] = 0;  // every text ends inside its field
        p += n;
    };
    take(s.shot, kNameLen);
    take(s.dataPath, kDataPathSize);
    auto u16 = [&]() {
        std::uint16_t v = static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8);
        p += 2;
        return v;
    };
    s.disc = u16();
    s.stackPtr = static_cast<std::int16_t>(u16());
    if (s.stackPtr < 0 || s.stackPtr > kStackDepth) return false;
    for (auto &e : s.stack) take(e, kNameLen);
    for (auto &e : s.store) {
        take(e.identifier, kIdentLen);
        take(e.value, kValueLen);
    }
    return true;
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
    if (!decode(std::vector<char>(record.begin(), record.end()), s)) return std::nullopt;
    return vpc::SaveSummary{s.shot, s.disc + 1};
}

bool QuickRestoreRequest(std::span<const std::uint8_t> record) {
    Snapshot s{};
    if (!decode(std::vector<char>(record.begin(), record.end()), s)) return false;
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
    vpc::setGameSaveHooks({QuickCapture, QuickDescribe, QuickRestoreRequest});
}
