// DOS names: path syntax, reserved device names, 8.3 names and wildcards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vpc {

// A DOS path taken apart. `drive` is 'A'..'Z'; `parts` are the components in
// upper case, with "." removed (".." is kept; the caller resolves it against
// the current directory).
struct DosPath {
    char drive = 0;
    bool rooted = false;
    std::vector<std::string> parts;
};

// Parses `path` ("D:\TORVA1\START.SHT", "shots/next.sht", "..\X"). Both
// slashes separate components. Refuses (returns false) what no DOS file name
// can be: an empty path, a colon past the drive letter, UNC names, control
// characters and the characters DOS forbids in names, and device names.
bool parseDosPath(std::string_view path, char currentDrive, DosPath &out);

// NUL, CON, AUX, PRN, CLOCK$, COM1..COM9, LPT1..LPT9, with or without an extension.
bool isDeviceName(std::string_view component);

// True for a name of at most 8 characters, optionally a dot and at most 3 more.
bool fitsEightThree(std::string_view name);

// DOS wildcard match of a name against a pattern such as "*.*", "SHOT?.SHT",
// case-insensitive, name and extension matched as separate fields.
bool matchesPattern(std::string_view pattern, std::string_view name);

std::string upperCase(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace vpc
