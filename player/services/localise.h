// SPDX-License-Identifier: GPL-3.0-or-later
// File-name localisation: the data drive and directory, path aliases from the
// command line and the name map, and the CD-ROM presence check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

inline constexpr int kMaxAliases = 8;
inline constexpr int kAliasSize = 32;       // alias names and replacements, NUL included
inline constexpr int kLocalNameSize = 128;  // LocaliseFN's result, NUL included
inline constexpr int kMapEntries = 310;     // the table ends with a null entry, so 309 names

// The full DOS name to open for a name from a shot file, in the static
// buffer newFN (each call overwrites it); an empty name comes back as it is.
// A result longer than the buffer is cut at 127 characters.
char *LocaliseFN(const char *name);
// The same name as it would be with another data directory, in a string of
// its own (newFN is left as it is).
std::string LocaliseWith(const char *name, const char *dataPath);
// Defines an alias from a "name=replacement" argument; others are ignored,
// as is every alias after the eighth. Longer names and replacements are cut
// to 31 characters.
void AddPathAlias(const char *argument);
// The replacement for the alias before the name's first ':', or null.
const char *LookupPathAlias(const char *name);
// The mapped name for a name (compared without regard to case), or null.
const char *MapFN(const char *name);
// The volume label of a drive, or null when the drive has none, is not
// ready or is not there.
const char *CheckCDROM(char drive);

// Reads a map file of "name=replacement" lines, each ended by a line feed,
// into the name map. 0 on success (or when the file cannot be read), -1 when
// memory runs out, -2 for a line without '=' or without its line feed, -3
// when a 310th entry is reached.
int AllocMapFile(const char *fileName);
// The same over bytes in memory, which the map keeps (they must stay alive);
// `text` is changed in place.
int ParseMapFile(char *text, std::size_t length);
// Empties the alias table and the name map (the state at program start).
// The state on the running machine as at program start.
void ResetLocalisation();
