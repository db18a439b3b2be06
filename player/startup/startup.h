// SPDX-License-Identifier: GPL-3.0-or-later
// The player's start-up: what the other modules may ask of its settings.
#pragma once

#include <cstdint>

#include "common/config.h"

inline constexpr int kStartShotSize = 32;
inline constexpr int kDataPathSize = 64;
inline constexpr int kMapFilesSize = 32;
inline constexpr int kErrorMessages = 16;

extern const char *const errmsg[kErrorMessages];

// The built-in configuration defaults.
void SetConfigDefaults(Config *c);

// The settings the command line and the configuration file gave this run.
bool FullDigitalAudioOn();  // full (not reduced) digital audio
bool SoundBlasterClone();   // the card is a Sound Blaster clone (the picture clock follows it)
char DataDriveLetter();     // the data drive, 0 for none given
const char *DataPath();     // the data directory prefix, kDataPathSize bytes at most
void SetDataPath(const char *path);  // cut to kDataPathSize - 1 characters
// A shot that reads without a fault starts the read-fault count afresh.
void ResetReadRetries();
