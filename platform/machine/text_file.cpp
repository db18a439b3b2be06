#include "platform/machine/text_file.h"

#include <filesystem>
#include <fstream>

namespace vpc {

bool readTextFile(const std::string &path, const std::string &what, std::string &text,
                  std::string &error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not " + what;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + what + " " + path;
        return false;
    }
    // Read at most one byte more than allowed: /dev/zero and pipes have no size.
    text.assign(kMaxTextFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        error = "cannot read " + what + " " + path;
        return false;
    }
    if (text.size() > kMaxTextFileBytes) {
        text.clear();
        error = path + ": " + what + " is over 16 MB";
        return false;
    }
    std::size_t line = 1, start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        if (end - start > kMaxTextLineBytes) {
            text.clear();
            error = path + ":" + std::to_string(line) + ": a line over 4 KB (" +
                    std::to_string(kMaxTextLineBytes) + " characters)";
            return false;
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
        ++line;
    }
    return true;
}

}  // namespace vpc
