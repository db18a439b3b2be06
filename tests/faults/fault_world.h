// SPDX-License-Identifier: GPL-3.0-or-later
// The player's world for fault tests: a fresh machine on a headless host,
// drive C: (the current drive, where the shots and pictures are) on a
// temporary folder, and the player brought up as start-up leaves it (events,
// tick, stream buffers, views, the starting view on screen). Build 4.31, so
// the debug log is written. Also the levels a fault must leave as they were.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/options.h"
#include "platform/host/runner.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory_arena.h"
#include "platform/xms/xms.h"
#include "player/events/events.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/scores.h"
#include "player/shot/shot.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/stream.h"
#include "support/scratch.h"
#include "tools/iff/iff_write.h"

namespace faults {

struct Levels {
    std::uint32_t arenaFree;
    std::size_t blocks;
    std::uint32_t xmsFree;
    int xmsHandles;
    int files;
    int streams;
    bool operator==(const Levels &) const = default;
    friend std::ostream &operator<<(std::ostream &o, const Levels &l) {
        return o << "arena " << l.arenaFree << " paragraphs free in " << l.blocks << " blocks, XMS "
                 << l.xmsFree << " KB free in " << l.xmsHandles << " handles, " << l.files
                 << " files and " << l.streams << " streams open";
    }
};

inline Levels LevelsNow() {
    auto &m = vpc::pc().memory();
    return {m.totalFree(),
            m.blocksInUse(),
            vpc::xms().freeKB(),
            vpc::xms().handlesInUse(),
            vpc::dos().openHandles(),
            vpc::dosOpenStreams()};
}

inline std::filesystem::path TempFolder(const std::string &what) {
    return std::filesystem::temp_directory_path() /
           ("qvx-faults-" + what + "-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// WriteBytes, making the folders on the way.
inline void WriteFile(const std::filesystem::path &p, const std::vector<std::uint8_t> &bytes) {
    std::filesystem::create_directories(p.parent_path());
    testsupport::WriteBytes(p, bytes);
}

// A 320 x 200 picture of one grey in 16 colours, written as an ILBM file.
inline void WriteGreyPicture(const std::filesystem::path &p, std::uint8_t grey) {
    tools::IlbmOptions io;
    io.planes = 4;
    tools::RgbImage rgb;
    rgb.width = 320;
    rgb.height = 200;
    rgb.rgb.assign(320 * 200 * 3, grey);
    tools::Indexed pic;
    std::string err;
    ASSERT_TRUE(tools::Quantise(rgb, io, pic, err)) << err;
    WriteFile(p, tools::EncodeIlbm(pic, io));
}

inline std::string ReadFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlayerWorld {
  public:
    explicit PlayerWorld(const std::filesystem::path &folder) : folder_(folder) {
        vpc::HostOptions o;
        o.build = 431;
        vpc::setHostOptions(o);
        machine_ = std::make_unique<vpc::Machine>(host_);
        vpc::setCurrentMachine(machine_.get());
        vpc::dos().mount('C', {folder}, "HARDDISK");
        vpc::dos().setCurrentDrive('C');
        TheStartup().DataDrive = 0;  // names are opened as they are, on C:
        TheStartup().DataPath[0] = 0;
        TheStartup().DOSErrorRetrys = 0;
        ResetLocalisation();
        ShotReset();  // no shot, an empty stack and score store
        InitEvents();
        TIM_Init();
        EXPECT_EQ(XL_Init(), 1);
        InitViews();
        TheGraphics().CurrentView = StartingView();
        EnabStickyPal();
        ViewHWInit(TheGraphics().CurrentView, 1);
    }
    ~PlayerWorld() {
        // What the globals point at lives in this machine's memory.
        TheShotState().CurrentShot = nullptr;
        TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
        XL_UnInit();
        TIM_UnInit();
        KillEvents();
        vpc::dosCloseAllStreams();
        vpc::setCurrentMachine(nullptr);
        machine_.reset();
        vpc::setHostOptions({});
    }

    // Runs a step of the player as a program on the machine: a program end
    // inside it is caught (and DOS closes what the program left open) and
    // counted, with what the program said.
    template <class F>
    int call(F &&step) {
        ended_ = true;
        std::size_t before = machine_->console().output().size();
        int r = -1000;
        vpc::runOnMachine(*machine_, {"QVXPLAY"}, [&](int, char **) {
            r = step();
            ended_ = false;
            return 0;
        });
        said_ = machine_->console().output().substr(before);
        return r;
    }
    bool ended() const { return ended_; }
    const std::string &said() const { return said_; }
    std::string log() const { return ReadFile(folder_ / "QVXEXEC.LOG"); }
    vpc::Machine &machine() { return *machine_; }

  private:
    std::filesystem::path folder_;
    vpc::HeadlessHost host_;
    std::unique_ptr<vpc::Machine> machine_;
    bool ended_ = false;
    std::string said_;
};

}  // namespace faults
