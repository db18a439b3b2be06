// The player's start-up globals.
#pragma once

#include <cstdint>

#include "common/config.h"
#include "player/events/events.h"  // Joypad, the joystick state, is the tick's

inline constexpr int kStartShotSize = 32;
inline constexpr int kDataPathSize = 64;
inline constexpr int kMapFilesSize = 32;
inline constexpr int kErrorMessages = 16;

extern char StartShot[kStartShotSize];  // the first shot file; -S replaces it
extern char DataPath[kDataPathSize];    // data directory prefix; -P sets it
extern char MapFiles[kMapFilesSize];    // the map file named with -m
extern std::int16_t CDROMDrive;         // CD-ROM drive letter (character code)
extern std::int16_t DataDrive;          // data drive letter, the same drive
extern std::int16_t DisableXMSSize;     // -x; consulted by build 4.32 only
extern std::int16_t FullDigitalAudio;   // 1 full, 0 reduced digital audio
extern std::int16_t SBCompatible;       // copy of config.Clone
extern std::int16_t exitloop;           // last reading in the joystick test
extern std::int16_t DOSErrorRetrys;     // read-fault retries made for the current shot
extern const char *errmsg[kErrorMessages];
extern Config config;
extern std::int16_t id;  // result of the ReelMagic driver search

// The built-in configuration defaults.
void SetConfigDefaults(Config *c);
