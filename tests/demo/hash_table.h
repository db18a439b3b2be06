// SPDX-License-Identifier: GPL-3.0-or-later
// The pinned-hash tables of the movies' route tests: a hash of a file, and
// the table of "name kind hash" lines ('#' starts a comment).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace demo_test {

// FNV-1a over a file's bytes, as 16 hex digits; "missing" for no file.
inline std::string fileHash(const std::filesystem::path &file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return "missing";
    std::uint64_t h = 0xcbf29ce484222325ull;
    char c;
    while (f.get(c)) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// "name kind" to hash.
inline std::map<std::string, std::string> readHashTable(const std::filesystem::path &table) {
    std::map<std::string, std::string> t;
    std::ifstream f(table);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string name, kind, hash;
        if (s >> name >> kind >> hash) t[name + " " + kind] = hash;
    }
    return t;
}

}  // namespace demo_test
