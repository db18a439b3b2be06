// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names: path syntax, reserved device names, 8.3 names and wildcards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vpc {

// A DOS path taken apart. `drive` is 'A'..'Z'; `parts` are the components as
// DOS makes them (see parseDosPath), empty for one DOS cannot make ("A.B.C");
// `given` the same components in upper case as they were typed, for finding a
// host file whose name is longer than 8.3. "." is removed, ".." kept (the
// caller resolves it against the current directory).
struct DosPath {
    char drive = 0;
    bool rooted = false;
    std::vector<std::string> parts;
    std::vector<std::string> given;
};

// One component as DOS makes it ("foo." is FOO, "LongFileName.text" is
// LONGFILE.TEX); empty when DOS refuses it.
std::string dosComponent(std::string_view name);

// Parses `path` ("D:\TORVA1\START.SHT", "shots/next.sht", "..\X"). Both
// slashes separate components. Each component is made as DOS makes names:
// trailing dots and blanks dropped, the name cut to 8 characters and the
// extension to 3 ("LONGFILENAME.TEXT" is LONGFILE.TEX), so what is created by
// a name is found, listed and deleted by it. Refuses (returns false) what no
// DOS file name can be: an empty path, a colon past the drive letter, UNC
// names, control characters and the characters DOS forbids in names,
// and device names. A component with a second dot ("A.B.C") or only an
// extension parses with an empty part: it names no file DOS can make.
bool parseDosPath(std::string_view path, char currentDrive, DosPath &out);

// NUL, CON, AUX, PRN, CLOCK$, COM1..COM9, LPT1..LPT9, with or without an extension.
bool isDeviceName(std::string_view component);

// True for a name of at most 8 characters, optionally a dot and at most 3 more.
bool fitsEightThree(std::string_view name);

// DOS wildcard match of a name against a pattern such as "*.*", "SHOT?.SHT",
// case-insensitive, name and extension matched as separate fields.
bool matchesPattern(std::string_view pattern, std::string_view name);

// The temporary name a file is written under before it is put in place: the
// same folder and name, the extension's first two characters and '$'
// ("C:\GAMES\TORVA.CFG" gives "C:\GAMES\TORVA.CF$", "README" gives
// "README.$$$"), so that files written side by side never share one, and a
// temporary left by a run that was killed is taken by the next run that writes
// the same file.
std::string temporaryNameFor(std::string_view path);

std::string upperCase(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace vpc
