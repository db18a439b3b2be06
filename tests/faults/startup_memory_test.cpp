// SPDX-License-Identifier: GPL-3.0-or-later
// The player started on machines with too little conventional memory for the
// stream engine's buffers (build 4.31 has no memory requirement of its own):
// start-up reports the buffer it could not have, says the stream engine did
// not come up and ends without starting a shot.
#include <cstring>
#include <iterator>
#include <set>

#include "fault_world.h"
#include "platform/host/runner.h"
#include "player/graphics/private/graphics_state.h"
#include "player/shot/private/shot_state.h"
#include "player/startup/main.h"
#include "tools/iff/iff_write.h"
#include "tools/shot/shot_source.h"

namespace faults {
namespace {

TEST(StartUpMemory, StreamBuffersThatDoNotFitEndTheStartUp) {
    const std::filesystem::path root = TempFolder("startup");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "c");
    std::filesystem::create_directories(root / "d");
    for (const char *bank : {"melodic.bnk", "drum.bnk"})
        std::filesystem::copy_file(std::filesystem::path(QVX_BINARY_DIR) / "banks" / bank,
                                   root / "c" / bank);
    const std::string failed = "\x10 NXL Initialisation failed!\n";
    struct Case {
        unsigned freeKB;  // conventional memory left for the player
        std::string said;
    } cases[] = {
        {40, failed},  // not even the 64 KB ring
        {100, "\x10 SOS Error: Could not allocate Audio Buffer\n" + failed},
        {150, "\x10 SOS Error: Could not allocate SFX Buffer\n" + failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.freeKB);
        vpc::HostOptions o;
        o.build = 431;
        vpc::setHostOptions(o);
        vpc::MachineProfile p;
        p.residentKB = p.conventionalKB - c.freeKB;
        vpc::HeadlessHost host;
        vpc::Machine machine(host, p);
        machine.setTimeLimit(vpc::ticksToNanos(3000));
        vpc::setCurrentMachine(&machine);
        vpc::dos().mount('C', {root / "c"}, "HARDDISK");
        vpc::dos().mount('D', {root / "d"}, "TORVA1");
        vpc::dos().setCurrentDrive('C');
        TheShotState().CurrentShot = nullptr;
        vpc::runOnMachine(machine, {"QVXPLAY"}, QvxMain);
        const std::string out = machine.console().output();
        EXPECT_TRUE(out.ends_with(c.said)) << out;
        EXPECT_EQ(out.find("Failed to find data files."), std::string::npos) << out;
        EXPECT_LT(machine.now(), vpc::ticksToNanos(3000));
        EXPECT_EQ(vpc::dos().openHandles(), 0);
        TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
        vpc::setCurrentMachine(nullptr);
    }
    vpc::setHostOptions({});
    std::filesystem::remove_all(root);
}

// Every allocation from the start of the player to its first shot running
// fails in turn: the player ends with a message or goes on, it never falls over.
TEST(StartUpMemory, EachAllocationUpToTheFirstShotFailsWithAMessage) {
    const std::filesystem::path root = TempFolder("first");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "c");
    for (const char *bank : {"melodic.bnk", "drum.bnk"})
        std::filesystem::copy_file(std::filesystem::path(QVX_BINARY_DIR) / "banks" / bank,
                                   root / "c" / bank);
    std::vector<std::uint8_t> shot;
    std::string err;
    ASSERT_TRUE(qvxtool::CompileShotSource(
        "START.SHT", R"(backdrop { file "A.LBM" } input { mode pointer } event digit 1 { })", shot,
        err))
        << err;
    WriteFile(root / "d" / "START.SHT", shot);
    WriteGreyPicture(root / "d" / "A.LBM", 90);

    const char *kMessages[] = {
        "SOS Error: Could not allocate DMA Buffer.",  // the digital sound's buffer
        "MIDI Error: Could not load instruments.",    // the FM banks
        "NXL Initialisation failed!",                 // the stream buffers
        "Out of memory.",                             // the starting view, the first shot file
        "Failed to find data files.",                 // the first shot or its picture
    };
    std::set<std::string> seen;
    int k = 1;
    for (; k < 300; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        vpc::HeadlessHost host;
        vpc::Machine machine(host);
        machine.setTimeLimit(vpc::ticksToNanos(400));
        vpc::setCurrentMachine(&machine);
        vpc::dos().mount('C', {root / "c"}, "HARDDISK");
        vpc::dos().mount('D', {root / "d"}, "TORVA1");
        vpc::dos().setCurrentDrive('C');
        TheShotState().CurrentShot = nullptr;
        machine.memory().failAllocationNumber(k);
        bool running = false;
        machine.events().addPeriodic(60, [&] {
            running = running || (TheShotState().CurrentShot &&
                                  !std::strcmp(TheShotState().CurrentShot->Name, "START.SHT"));
        });
        vpc::runOnMachine(machine, {"QVXPLAY"}, QvxMain);
        const bool fired = !machine.memory().failurePending();
        const std::string out = machine.console().output();
        TheShotState().CurrentShot = nullptr;
        TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
        vpc::setCurrentMachine(nullptr);
        if (!fired) {
            EXPECT_TRUE(running) << out;
            break;
        }
        // Either the movie runs without what it could not have, or the last
        // line the player printed is the message of what it could not have.
        if (!running) {
            ASSERT_TRUE(out.ends_with("\n")) << out;
            const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
            bool known = false;
            for (const char *m : kMessages) known = known || last.ends_with(std::string(m) + "\n");
            EXPECT_TRUE(known) << last;
            seen.insert(last);
        }
    }
    EXPECT_EQ(seen.size(), std::size(kMessages));
    EXPECT_GT(k, 5);
    EXPECT_LT(k, 300);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// The whole player going from shot to shot while allocation k of running a
// shot with a song and a sample fails: the movie goes on without what had no
// memory (or the shot is refused and the previous one stays), or the player
// ends with its message; coming back to the first shot, no more memory is in
// use than before.
TEST(RunningMemory, EachAllocationOfAShotWithSongAndSampleUnderTheWholePlayer) {
    const std::filesystem::path root = TempFolder("song");
    const std::filesystem::path demo = std::filesystem::path(QVX_BINARY_DIR) / "demo";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "c");
    for (const char *bank : {"melodic.bnk", "drum.bnk"})
        std::filesystem::copy_file(std::filesystem::path(QVX_BINARY_DIR) / "banks" / bank,
                                   root / "c" / bank);
    std::filesystem::create_directories(root / "d");
    std::filesystem::copy_file(demo / "disc2" / "TORVA2" / "CALM.MID", root / "d" / "CALM.MID");
    std::filesystem::copy_file(demo / "disc1" / "TORVA1" / "CHIME.8SV", root / "d" / "CHIME.8SV");
    std::string err;
    std::vector<std::uint8_t> bytes;
    const char *shots[][2] = {
        {"START.SHT", R"(backdrop { file "A.LBM" } input { mode pointer }
                         event timeout { tenths 1 avenue goto "SONG.SHT" { chance 1 } })"},
        {"SONG.SHT", R"(backdrop { file "B.LBM" } input { mode pointer }
                        sample { file "CHIME.8SV" command stop type load loops 1 }
                        song { file "CALM.MID" action start loops 0 }
                        event timeout { tenths 1 avenue goto "START.SHT" { chance 1 } })"},
    };
    for (auto &s : shots) {
        ASSERT_TRUE(qvxtool::CompileShotSource(s[0], s[1], bytes, err)) << err;
        WriteFile(root / "d" / s[0], bytes);
    }
    WriteGreyPicture(root / "d" / "A.LBM", 30);
    WriteGreyPicture(root / "d" / "B.LBM", 220);

    const char *kEnds[] = {"Out of memory.\n", "Out of XMS Memory.\n"};
    for (bool xms : {false, true}) {
        SCOPED_TRACE(xms ? "XMS" : "conventional memory");
        int k = 1;
        for (; k < 300; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            vpc::HeadlessHost host;
            vpc::Machine machine(host);
            machine.setTimeLimit(vpc::ticksToNanos(2000));
            vpc::setCurrentMachine(&machine);
            vpc::dos().mount('C', {root / "c"}, "HARDDISK");
            vpc::dos().mount('D', {root / "d"}, "TORVA1");
            vpc::dos().setCurrentDrive('C');
            TheShotState().CurrentShot = nullptr;
            // START is seen three times: the second time (after one whole
            // round) sets the levels and arms the failure, the third compares.
            int starts = 0;
            bool armed = false, back = false;
            std::string last;
            Levels steady{}, after{};
            machine.events().addPeriodic(60, [&] {
                std::string now =
                    TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "";
                if (now == last) return;
                last = now;
                if (now != "START.SHT") return;
                if (++starts == 2) {
                    steady = LevelsNow();
                    armed = true;
                    if (xms)
                        vpc::xms().failAllocationNumber(k);
                    else
                        machine.memory().failAllocationNumber(k);
                } else if (starts == 3) {
                    after = LevelsNow();
                    back = true;
                    machine.setTimeLimit(machine.now());
                }
            });
            vpc::runOnMachine(machine, {"QVXPLAY"}, QvxMain);
            const bool fired =
                armed && !(xms ? vpc::xms().failurePending() : machine.memory().failurePending());
            const std::string out = machine.console().output();
            const std::string shot =
                TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "";
            const Levels end = LevelsNow();
            const bool endedEarly = !back && machine.now() < vpc::ticksToNanos(2000);
            TheShotState().CurrentShot = nullptr;
            TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
            vpc::setCurrentMachine(nullptr);
            ASSERT_TRUE(armed) << out;
            if (!fired) {
                EXPECT_TRUE(back) << out;
                break;
            }
            EXPECT_EQ(end.files, 0);
            EXPECT_EQ(end.streams, 0);
            if (back) {
                // Less may be in use (a song left out), never more.
                EXPECT_GE(after.arenaFree, steady.arenaFree);
                EXPECT_LE(after.blocks, steady.blocks);
                EXPECT_GE(after.xmsFree, steady.xmsFree);
                EXPECT_LE(after.xmsHandles, steady.xmsHandles);
            } else if (endedEarly) {
                bool known = false;
                for (const char *m : kEnds) known = known || out.ends_with(m);
                EXPECT_TRUE(known) << out;
                EXPECT_EQ(end.xmsHandles, 0);
            } else if (shot == "START.SHT") {
                // SONG.SHT was refused: START stays, with what it had.
                EXPECT_EQ(end.arenaFree, steady.arenaFree) << out;
                EXPECT_EQ(end.blocks, steady.blocks);
                EXPECT_EQ(end.xmsHandles, steady.xmsHandles);
            } else {
                EXPECT_EQ(shot, "SONG.SHT");  // without its picture it waits
            }
        }
        if (!xms) {
            EXPECT_GT(k, 3);
        }
        EXPECT_LT(k, 300);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace faults
