// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/disc_set.h"

#include <algorithm>
#include <cctype>

#include "platform/dos/disc_image.h"
#include "platform/dos/dos_names.h"

namespace fs = std::filesystem;

namespace vpc {
namespace {

// "TORVA2" -> 2; 0 for any other name.
int discOfFolder(const std::string &name) {
    const std::string prefix = kGameDataFolder;
    std::string up = upperCase(name);
    if (up.size() != prefix.size() + 1 || up.compare(0, prefix.size(), prefix) != 0) return 0;
    int n = up.back() - '0';
    return n >= 1 && n <= kGameDiscs ? n : 0;
}

std::string lookedFor() {
    std::string s = "a folder ";
    for (int n = 1; n <= kGameDiscs; ++n)
        s += std::string(kGameDataFolder) + std::to_string(n) +
             (n + 1 < kGameDiscs    ? ", "
              : n + 1 == kGameDiscs ? " or "
                                    : "");
    return s + " at its root";
}

// A label as a folder name: letters, digits, '_' and '-' only, its disc
// number dropped ("QVXDEMO1" -> "QVXDEMO", "TORVA_2" -> "TORVA").
std::string gameName(const std::string &label) {
    std::string n;
    for (char c : label) n += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    while (!n.empty() && std::isdigit(static_cast<unsigned char>(n.back()))) n.pop_back();
    while (!n.empty() && (n.back() == '_' || n.back() == '-')) n.pop_back();
    while (!n.empty() && (n.front() == '_' || n.front() == '-')) n.erase(0, 1);
    return n;
}

}  // namespace

int identifyDisc(const fs::path &path, GameDisc &disc, std::string &error) {
    disc = {};
    disc.path = path;
    std::error_code ec;
    const std::string name = path.string();
    if (fs::is_directory(path, ec)) {
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (int n = discOfFolder(it->path().filename().string());
                n && it->is_directory(e2) && !it->is_symlink(e2)) {
                disc.number = n;
                return n;
            }
        }
        error = name + " is not a disc of the game (looked for " + lookedFor() + ")";
        return 0;
    }
    if (!fs::exists(path, ec)) {
        error = name + ": no such file or folder";
        return 0;
    }
    if (upperCase(path.extension().string()) == ".BIN") {
        error = name + " is a raw disc image: give the .cue sheet that goes with it";
        return 0;
    }
    if (!isDiscImageName(path)) {
        error = name +
                " is not a disc of the game (looked for an .iso or .cue image or a folder, "
                "with " +
                lookedFor() + ")";
        return 0;
    }
    std::string why;
    auto image = DiscImage::open(path, why);
    if (!image) {
        error = why + ", so not a disc of the game (looked for " + lookedFor() + ")";
        return 0;
    }
    // A copy cut short would fail only when the game reads past its end.
    if (image->sectors() < image->volumeSectors()) {
        error = name + " is cut short: it holds " + std::to_string(image->sectors()) + " of the " +
                std::to_string(image->volumeSectors()) + " sectors its volume has";
        return 0;
    }
    if (const std::vector<DiscEntry> *root = image->list({})) {
        for (const DiscEntry &e : *root) {
            if (int n = discOfFolder(e.name); n && e.isDirectory) {
                disc.number = n;
                disc.label = image->label();
                disc.image = true;
                return n;
            }
        }
    }
    error = name + " is not a disc of the game (looked for " + lookedFor() + ")";
    return 0;
}

std::optional<DiscSet> gatherDiscs(const std::vector<fs::path> &paths, std::string &error) {
    std::vector<std::optional<GameDisc>> slots(kGameDiscs);
    for (const fs::path &p : paths) {
        GameDisc d;
        if (!identifyDisc(p, d, error)) return std::nullopt;
        auto &slot = slots[static_cast<std::size_t>(d.number - 1)];
        if (slot) {
            error = slot->path.string() + " and " + p.string() + " are both disc " +
                    std::to_string(d.number);
            return std::nullopt;
        }
        slot = d;
    }
    std::vector<int> missing;
    for (int n = 1; n <= kGameDiscs; ++n)
        if (!slots[static_cast<std::size_t>(n - 1)]) missing.push_back(n);
    if (!missing.empty()) {
        // "discs 2 and 3 are missing (the discs with the folders TORVA2 and TORVA3)"
        std::string which, folders;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            const char *sep = i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ";
            which += sep + std::to_string(missing[i]);
            folders += sep + (kGameDataFolder + std::to_string(missing[i]));
        }
        const bool one = missing.size() == 1;
        error = std::string(one ? "disc " : "discs ") + which + (one ? " is" : " are") +
                " missing (the disc" + (one ? "" : "s") + " with the folder" + (one ? " " : "s ") +
                folders + ")";
        return std::nullopt;
    }
    DiscSet set;
    for (auto &s : slots) set.discs.push_back(*s);
    for (const GameDisc &d : set.discs)
        if (set.name.empty() && !d.label.empty()) set.name = gameName(d.label);
    if (set.name.empty()) set.name = kGameDataFolder;
    return set;
}

namespace {
// Whether `dir` holds a regular file of that name, however its case is spelt.
bool hasFile(const std::filesystem::path &dir, const std::string &name) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (upperCase(it->path().filename().string()) == name && !it->is_symlink(e2) &&
            it->is_regular_file(e2))
            return true;
    }
    return false;
}
}  // namespace

std::optional<std::string> installedDirectory(const std::filesystem::path &c) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(c, std::filesystem::directory_options::none,
                                                     ec),
        end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it.depth() > 3) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code e2;
        if (it->is_symlink(e2) || !it->is_regular_file(e2)) continue;
        if (upperCase(it->path().filename().string()) != "DISK1.BAT") continue;
        // An installer stopped before its end wrote no settings: not installed.
        if (!hasFile(it->path().parent_path(), "TORVA.CFG")) continue;
        std::string dos = "C:\\";
        bool ok = true;
        for (const std::filesystem::path &part :
             std::filesystem::relative(it->path().parent_path(), c, e2)) {
            std::string s = part.string();
            if (s == ".") continue;
            ok = ok && fitsEightThree(s);
            dos += (dos.size() > 3 ? "\\" : "") + upperCase(s);
        }
        if (ok && !e2) return dos;
    }
    return std::nullopt;
}

}  // namespace vpc
