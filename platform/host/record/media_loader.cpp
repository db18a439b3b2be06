// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/host/record/media_writer.h"

namespace vpc {
namespace {

// Where the module is: beside the program in a build folder, and in
// lib/qvx/modules/ beside bin/ in an installed tree.
std::vector<std::filesystem::path> moduleCandidates() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path dir = exe.parent_path();
    return {dir / kMediaModuleName,
            dir.parent_path() / "lib" / "qvx" / "modules" / kMediaModuleName};
}

MakeMediaWriterFn loadModule(std::string &error) {
    static MakeMediaWriterFn make = nullptr;
    static std::string failure;
    if (make || !failure.empty()) {
        error = failure;
        return make;
    }
    for (const auto &path : moduleCandidates()) {
        if (!std::filesystem::exists(path)) continue;
        // Kept loaded for the life of the process: writers may outlive any one recording.
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure = std::string("cannot load the video encoder: ") + dlerror();
            break;
        }
        make = reinterpret_cast<MakeMediaWriterFn>(dlsym(handle, kMediaModuleEntry));
        if (!make) failure = path.string() + " is not the video encoder module";
        break;
    }
    if (!make && failure.empty())
        failure = std::string("the video encoder module ") + kMediaModuleName +
                  " is not installed beside the program";
    error = failure;
    return make;
}

}  // namespace

std::unique_ptr<MediaWriter> makeMediaWriter(std::string &error) {
    MakeMediaWriterFn make = loadModule(error);
    if (!make) return nullptr;
    return std::unique_ptr<MediaWriter>(make());
}

}  // namespace vpc
