// SPDX-License-Identifier: GPL-3.0-or-later
// The stream reader over arbitrary bytes, driven through its state machine with
// a scripted key stream: the first bytes of the input are the keys (scan code
// and modifiers, up to eight pairs, ended by a zero scan code), the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "player/events/events.h"
#include "player/events/private/events_state.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/stream.h"

namespace {
std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("qvx_fuzz_nxl_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::size_t at = 0;
    std::uint8_t keys[8][2];
    int nkeys = 0;
    while (at + 1 < size && nkeys < 8 && data[at] != 0) {
        keys[nkeys][0] = data[at];
        keys[nkeys][1] = data[at + 1];
        ++nkeys;
        at += 2;
    }
    if (at < size) ++at;
    {
        std::FILE *f = std::fopen((Folder() / "F.NXL").c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data + at, 1, size - at, f);
        std::fclose(f);
    }
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    vpc::dos().mount('D', {Folder()}, "");
    TheStartup().DataDrive = 'D';
    TheStartup().DataPath[0] = 0;
    TheGraphics().CurrentView = nullptr;
    std::uint64_t sink = 0;
    try {
        InitEvents();
        TIM_Init();
        if (XL_Init()) {
            InitViews();
            // Keys arrive a tick apart; a stream that waits for ever is cut off.
            for (int k = 0; k < nkeys; ++k) {
                std::uint8_t scan = keys[k][0], mods = keys[k][1];
                machine.events().addAt(vpc::ticksToNanos(k + 1), [scan, mods] {
                    TheEvents().EvtMods = mods;
                    SysEvent e{};
                    e.EvtCode = EVT_KEYDOWN;
                    e.EvtMessage = static_cast<std::uint16_t>(scan << 8);
                    QueueEvt(&e);
                    TheEvents().EvtMods = 0;
                });
            }
            machine.setTimeLimit(vpc::ticksToNanos(600));
            sink += static_cast<std::uint64_t>(CDXL("F.NXL") + 1);
            for (int i = 0; i < 10; ++i) sink += TheStream().XLScores[i];
        }
    } catch (const vpc::ProgramExit &e) {
        sink += static_cast<std::uint64_t>(e.code);
    }
    for (std::uint32_t off = 0; off < 0x10000; off += 97)
        for (int p = 0; p < 4; ++p) sink = sink * 31 + vpc::vga().planeByte(p, off);
    TheGraphics().CurrentView = nullptr;
    XL_UnInit();
    TIM_UnInit();
    KillEvents();
    vpc::setCurrentMachine(nullptr);
    volatile std::uint64_t keep = sink;
    (void)keep;
    return 0;
}
