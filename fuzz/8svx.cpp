// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the 8SVX sample path: the player's reader (header walk, then the
// sample bytes read into the stream sound buffer and made unsigned) and the
// tools' chunk parser. Any bytes must load or be refused cleanly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/graphics/iff.h"
#include "player/services/services.h"
#include "player/sound/sound.h"
#include "tools/sound/svx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static vpc::HeadlessHost host;
    static vpc::Machine machine(host);
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("qvx-fuzz-8svx-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    static std::uint8_t *buffer = nullptr;
    vpc::setCurrentMachine(&machine);
    if (!buffer) {
        vpc::dos().mount('C', {dir}, "FUZZ");
        vpc::dos().setCurrentDrive('C');
        buffer = static_cast<std::uint8_t *>(dlmalloc(kMaxSampleBytes));
    }
    std::ofstream(dir / "F.8SV", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));

    unsigned sum = 0;
    if (FileInfo *fi = bopen("C:\\F.8SV")) {
        std::uint16_t rate = 0;
        std::uint32_t len = ReadIFF8SVX(fi, &rate);
        sum += rate;
        if (len > 0 && len <= static_cast<std::uint32_t>(kMaxSampleBytes) &&
            ReadAmigaSample(fi, buffer, static_cast<std::int32_t>(len)))
            for (std::uint32_t i = 0; i < len; ++i) sum += buffer[i];
        bclose(fi);
    }
    tools::SvxParsed parsed;
    std::string error;
    if (tools::ParseSvx({data, size}, parsed, error))
        for (std::int8_t b : parsed.sample.body) sum += static_cast<std::uint8_t>(b);
    return static_cast<int>(sum & 0);
}
