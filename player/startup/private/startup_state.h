// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up's state: its record's layout, for the start-up code and the tests.
#pragma once

#include <cstdint>

#include "common/config.h"
#include "platform/machine/machine.h"
#include "player/startup/startup.h"

// The start-up and configuration state, in one record. Every field starts as
// a freshly loaded program has it; QvxMain resets the record by value when it
// starts (StartupReset).
struct StartupState {
    char StartShot[kStartShotSize] = "START.SHT";  // the first shot file; -S replaces it
    char DataPath[kDataPathSize]{};                // data directory prefix; -P sets it
    char MapFiles[kMapFilesSize]{};                // the map file named with -m
    std::int16_t CDROMDrive = 0;                   // CD-ROM drive letter (character code)
    std::int16_t DataDrive = 0;                    // data drive letter, the same drive
    std::int16_t DisableXMSSize = 0;               // -x; consulted by build 4.32 only
    std::int16_t FullDigitalAudio = 0;             // 1 full, 0 reduced digital audio
    std::int16_t SBCompatible = 0;                 // copy of config.Clone
    std::int16_t exitloop = 0;                     // last reading in the joystick test
    std::int16_t DOSErrorRetrys = 0;               // read-fault retries made for the current shot
    Config config{};
    std::int16_t id = 0;          // result of the ReelMagic driver search
    bool QvxMainRunning = false;  // whether QvxMain is running, to take CloseDown's unwinding
};

inline StartupState &TheStartup() {
    return vpc::pc().record<StartupState>();
}

inline void StartupReset() {
    TheStartup() = StartupState{};
}
