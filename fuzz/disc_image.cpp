// An ISO 9660 image as a DOS drive: the bytes become an image file mounted
// on D:, whose folders are searched (a few levels deep) and whose files are
// opened and read, as the game reads its discs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("qvx-fuzz-" + std::to_string(::getpid()) + ".iso");
    vpc::setCurrentMachine(&machine);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    vpc::dos().mount('D', {file}, "");
    std::size_t sum = walk("D:\\", 0) + vpc::dos().volumeLabel('D').size();
    vpc::dos().unmount('D');
    volatile std::size_t sink = sum;
    (void)sink;
    return 0;
}
