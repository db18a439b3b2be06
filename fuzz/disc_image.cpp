// SPDX-License-Identifier: GPL-3.0-or-later
// A disc image as a DOS drive: the bytes become an ISO 9660 image, or a cue
// sheet with its raw image, mounted on D:, whose folders are searched (a few
// levels deep) and whose files are opened and read, as the game reads its
// discs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"

namespace {

std::size_t walk(const std::string &dir, int depth) {
    std::size_t sum = 0;
    vpc::FindRecord f;
    std::string pattern = dir + "*.*";
    for (std::uint16_t e = vpc::dos().findFirst(pattern, vpc::kAttrDirectory, f); e == 0;
         e = vpc::dos().findNext(f)) {
        std::string path = dir + f.name;
        sum += f.size + f.time + f.date;
        if (f.attrib & vpc::kAttrDirectory) {
            if (depth < 4) sum += walk(path + "\\", depth + 1);
            continue;
        }
        std::uint16_t h = 0;
        if (vpc::dos().open(path, vpc::kOpenRead, h) != 0) continue;
        char buf[4096];
        std::size_t n = 0;
        std::uint32_t pos = 0;
        for (int i = 0; i < 16 && vpc::dos().read(h, buf, sizeof buf, n) == 0 && n > 0; ++i)
            for (std::size_t k = 0; k < n; ++k) sum += static_cast<unsigned char>(buf[k]);
        vpc::dos().seek(h, -3, 2, pos);
        if (vpc::dos().read(h, buf, 3, n) == 0) sum += n;
        vpc::dos().close(h);
    }
    return sum;
}

// One folder per fuzzing process for the image files, removed when it ends.
struct Scratch {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qvx-fuzz-disc-" + std::to_string(::getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void writeFile(const std::filesystem::path &p, const std::uint8_t *data, std::size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

}  // namespace

// The first byte chooses the image: even, an ISO 9660 image (the rest);
// odd, a cue sheet (up to the first NUL) naming "disc.bin" (what follows).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    static const Scratch scratch;
    vpc::setCurrentMachine(&machine);
    if (size == 0) return 0;
    std::filesystem::path image;
    if ((data[0] & 1) == 0) {
        image = scratch.dir / "disc.iso";
        writeFile(image, data + 1, size - 1);
    } else {
        const auto *end = static_cast<const std::uint8_t *>(std::memchr(data + 1, 0, size - 1));
        const std::size_t cue = end ? static_cast<std::size_t>(end - data - 1) : size - 1;
        image = scratch.dir / "disc.cue";
        writeFile(image, data + 1, cue);
        const std::size_t bin = end ? size - 2 - cue : 0;
        writeFile(scratch.dir / "disc.bin", end ? end + 1 : data, bin);
    }
    vpc::dos().mount('D', {image}, "");
    std::size_t sum = walk("D:\\", 0) + vpc::dos().volumeLabel('D').size();
    vpc::dos().unmount('D');
    volatile std::size_t sink = sum;
    (void)sink;
    return 0;
}
