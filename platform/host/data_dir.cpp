#include "platform/host/data_dir.h"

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

}  // namespace vpc
