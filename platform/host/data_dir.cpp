// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/data_dir.h"

#include <cstdlib>
#include <system_error>

namespace vpc {

namespace fs = std::filesystem;

fs::path dataDirFor(const fs::path &executable) {
    std::error_code ec;
    const fs::path prefix = executable.parent_path().parent_path();
    for (const fs::path &dir : {prefix / "share" / "qvx", prefix})
        if (fs::is_directory(dir / "banks", ec) && fs::is_directory(dir / "demo", ec)) return dir;
    return {};
}

fs::path dataDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : dataDirFor(self);
}

fs::path xdgFolder(const char *variable, const char *belowHome) {
    if (const char *x = std::getenv(variable); x && *x && fs::path(x).is_absolute()) return x;
    if (const char *h = std::getenv("HOME"); h && *h) return fs::path(h) / belowHome;
    return {};
}

fs::path userDataHome() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

}  // namespace vpc
