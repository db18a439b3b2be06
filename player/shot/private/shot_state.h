// SPDX-License-Identifier: GPL-3.0-or-later
// The shot engine's state, in one record: the running shot, the return
// stack, the score store, the random sources of the draws, the quick save and
// the shot reader's cursor. Every field starts as a freshly loaded program has
// it; the player resets the record by value when it starts (ShotReset), all
// but the draws' random sources, which a test sets to run the player with. It
// lives on the machine (TheShotState); other modules reach it only through
// the functions of shot.h.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"
#include "player/services/services.h"
#include "player/shot/scores.h"
#include "player/shot/shot.h"
#include "player/startup/startup.h"

constexpr int kStackDepth = 50;   // calls the return stack holds
constexpr int kChunkLevels = 10;  // nesting the shot reader's cursor follows

// One quick-saved state, as the save file holds it: fixed-size fields in this order.
struct QuickSaveRecord {
    char shot[kNameLen];
    char dataPath[kDataPathSize];
    std::uint16_t disc;
    std::int16_t stackPtr;
    char stack[kStackDepth][kNameLen];
    StoreEntry store[kScoreEntries];
};

struct ShotState {
    // The running shot, the name of the next and the return stack.
    Shot *CurrentShot = nullptr;
    const char *theShot = nullptr;
    char Stack[kStackDepth][kNameLen]{};
    std::int16_t StackPtr = 0;
    EventList *EvtPtr = nullptr;
    std::int16_t EventMidX = 0;
    std::int16_t EventMidY = 0;

    // The score store and the scripts' result buffers.
    StoreEntry ScoreStore[kScoreEntries]{};
    const char *InstallPath = "";
    char aopbuf[13]{};
    char catbuf[256]{};
    char result[kValueLen + 64]{};  // the shot name a script chose

    // The random sources of the draws (Random of the services unless a test sets another).
    std::uint16_t (*AvenueRandom)(std::uint16_t n) = Random;
    std::uint16_t (*ScoreRandom)(std::uint16_t n) = Random;

    // Quick save.
    std::optional<QuickSaveRecord> g_snapshot;
    std::optional<QuickSaveRecord> g_pending;  // a restore asked for, carried out between events
    bool g_restoring = false;

    // The shot reader's cursor over the loaded file.
    std::int32_t loadedSize = 0;
    const std::uint8_t *shotdata = nullptr;
    std::int32_t eofpos = 0;
    std::int32_t shotpos = 0;
    std::int32_t nextchunkpos[kChunkLevels]{};
    std::int16_t error = 0;  // kCursorNoFile
};

inline ShotState &TheShotState() {
    return vpc::pc().record<ShotState>();
}
