// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos/dos_names.h"

#include <cctype>

namespace vpc {
namespace {

constexpr std::string_view kForbidden = "\"*+,:;<=>?[]|";

bool validCharacters(std::string_view c) {
    for (char ch : c) {
        auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || kForbidden.find(ch) != std::string_view::npos) return false;
    }
    return true;
}

// One field (name or extension) against its pattern: '*' matches the rest of
// the field, '?' one character or the end of the field.
bool matchField(std::string_view pat, std::string_view name) {
    std::size_t i = 0;
    for (; i < pat.size(); ++i) {
        char p = pat[i];
        if (p == '*') return true;
        if (p == '?') continue;
        if (i >= name.size()) return false;
        if (std::toupper(static_cast<unsigned char>(p)) !=
            std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    return name.size() <= pat.size();
}

void splitName(std::string_view n, std::string_view &base, std::string_view &ext) {
    auto dot = n.rfind('.');
    if (dot == std::string_view::npos) {
        base = n;
        ext = {};
    } else {
        base = n.substr(0, dot);
        ext = n.substr(dot + 1);
    }
}

}  // namespace

std::string dosComponent(std::string_view c) {
    while (!c.empty() && (c.back() == '.' || c.back() == ' ')) c.remove_suffix(1);
    if (c.empty() || !validCharacters(c)) return {};
    const std::size_t dot = c.find('.');
    std::string_view base = c.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : c.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return {};
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (base.empty()) return {};
    std::string out = upperCase(base.substr(0, 8));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!ext.empty()) out += "." + upperCase(ext.substr(0, 3));
    if (isDeviceName(out)) return {};
    return out;
}

std::string temporaryNameFor(std::string_view path) {
    const std::size_t sep = path.find_last_of("\\/:");
    const std::size_t dot = path.rfind('.');
    const bool hasExt =
        dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep);
    if (!hasExt) return std::string(path) + ".$$$";
    std::string ext(path.substr(dot + 1, 2));
    while (ext.size() < 2) ext += '$';
    return std::string(path.substr(0, dot)) + "." + ext + "$";
}

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isDeviceName(std::string_view c) {
    std::string base = upperCase(c.substr(0, c.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base == "NUL" || base == "CON" || base == "AUX" || base == "PRN" || base == "CLOCK$")
        return true;
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
        base[3] >= '1' && base[3] <= '9')
        return true;
    return false;
}

bool fitsEightThree(std::string_view name) {
    std::string_view base, ext;
    splitName(name, base, ext);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (base.find('.') != std::string_view::npos) return false;
    return name.back() != '.';
}

bool parseDosPath(std::string_view path, char currentDrive, DosPath &out) {
    out = {};
    out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(currentDrive)));
    if (path.empty()) return false;
    if (path.size() >= 2 && path[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(path[0]))) return false;
        out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        path.remove_prefix(2);
    }
    auto isSep = [](char c) { return c == '\\' || c == '/'; };
    if (!path.empty() && isSep(path[0])) {
        if (path.size() >= 2 && isSep(path[1])) return false;  // \\server\share
        out.rooted = true;
    }
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSep(path[i])) ++i;
        std::size_t j = i;
        while (j < path.size() && !isSep(path[j])) ++j;
        if (j > i) {
            std::string_view c = path.substr(i, j - i);
            if (c == ".") {
            } else if (c == "..") {
                out.parts.emplace_back("..");
                out.given.emplace_back("..");
            } else {
                if (!validCharacters(c) || isDeviceName(c)) return false;
                std::string name = dosComponent(c);
                if (name.empty() && c.find_first_not_of(". ") == std::string_view::npos)
                    return false;
                out.parts.push_back(std::move(name));
                out.given.push_back(upperCase(c));
            }
        }
        i = j;
    }
    return true;
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    std::string_view pb, pe, nb, ne;
    splitName(pattern, pb, pe);
    splitName(name, nb, ne);
    return matchField(pb, nb) && matchField(pe, ne);
}

}  // namespace vpc
