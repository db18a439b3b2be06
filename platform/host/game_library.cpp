// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/game_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/host/data_dir.h"
#include "platform/host/disc_set.h"

namespace vpc {

namespace fs = std::filesystem;

namespace {

// A remembered list is a few lines; anything larger is not ours.
constexpr std::uintmax_t kMaxListBytes = 64 * 1024;

// Reads back what rememberDiscs wrote. A list that is absent, too large or not a regular file
// gives no paths, the same as a game without remembered discs.
std::vector<fs::path> readList(const fs::path &file) {
    std::vector<fs::path> paths;
    std::error_code ec;
    // symlink_status does not follow links, so a link under the list's name is not read.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) ||
        fs::file_size(file, ec) > kMaxListBytes)
        return paths;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() == '/') paths.emplace_back(line);
    return paths;
}

}  // namespace

std::optional<fs::path> gamesFolder() {
    const fs::path data = userDataHome();
    if (data.empty()) return std::nullopt;
    return data / "qvx" / "games";
}

std::vector<InstalledGame> listGames(const fs::path &games) {
    std::vector<InstalledGame> found;
    std::error_code ec;
    // The error_code forms do not throw: a games folder that cannot be opened gives an empty list,
    // and an error midway ends the loop with the games found so far.
    for (fs::directory_iterator it(games, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // A link to a folder is skipped, since is_directory alone would follow it.
        if (it->is_symlink(e2) || !it->is_directory(e2)) continue;
        InstalledGame g;
        g.folder = it->path();
        g.name = g.folder.filename().string();
        g.installed = installedDirectory(g.folder).has_value();
        g.discs = readList(g.folder / kRememberedDiscsFile);
        for (const fs::path &d : g.discs)
            if (!fs::exists(d, e2)) g.missing.push_back(d);
        if (fs::is_regular_file(g.folder / kTitlePictureFile, e2))
            g.picture = g.folder / kTitlePictureFile;
        found.push_back(std::move(g));
    }
    std::sort(found.begin(), found.end(),
              [](const InstalledGame &a, const InstalledGame &b) { return a.name < b.name; });
    return found;
}

bool rememberDiscs(const fs::path &folder, const std::vector<fs::path> &discs, std::string &error) {
    std::string text;
    for (const fs::path &d : discs) {
        const std::string s = d.string();
        // The file holds one path a line and readList drops lines without a leading '/', so a path
        // that would not read back whole is refused before anything is written.
        if (s.empty() || s.front() != '/' || s.find('\n') != std::string::npos) {
            error = "'" + s + "' cannot be remembered as a disc's place";
            return false;
        }
        text += s + "\n";
    }
    const fs::path target = folder / kRememberedDiscsFile;
    const fs::path temp = folder / (std::string(kRememberedDiscsFile) + ".tmp");
    ::unlink(temp.c_str());
    // A new file, never one planted at the temporary name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    // A short write counts as a failure, so a partial list does not replace the old one.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Kept now because close and unlink may change errno.
    const int saved = errno;
    // The order matters: close runs first, so the descriptor is released even after a failed
    // write, and the rename is reached only when the whole text was written and closed. Until then
    // the old list stays in place.
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target.string() + ": " + std::strerror(written ? errno : saved);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace vpc
