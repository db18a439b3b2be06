// SPDX-License-Identifier: GPL-3.0-or-later
// The disc drive failing under the whole player: read faults while a shot
// loads and while a stream plays, and the disc taken out in the middle of a
// stream. Read faults are retried nine times per shot; the tenth, and any
// other critical error, ends the player with the critical-error message.
// Nothing hangs (every run has a virtual-time bound) and no file stays open.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fault_world.h"
#include "player/graphics/private/graphics_state.h"
#include "player/shot/private/shot_state.h"
#include "player/startup/main.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_state.h"
#include "tools/common/indexed_png.h"
#include "tools/iff/iff_write.h"
#include "tools/nxl/nxl_encode.h"
#include "tools/nxl/nxl_source.h"
#include "tools/shot/shot_source.h"

namespace faults {
namespace {

constexpr std::int64_t kLimitTicks = 3000;

const std::string kCritical = "A Critical Error occured:\nDrive 'D:' Error: ";
const std::string kReboot = "\nYou are advised to reboot your computer before continuing.\n";

// START and MIDDLE are pictures that move on after a tenth of a second, FILM
// streams and its end leads to AFTER, which waits.
const char *kShots[][2] = {
    {"START.SHT", R"(backdrop { file "A.LBM" } input { mode pointer }
                     event timeout { tenths 1 avenue goto "MIDDLE.SHT" { chance 1 } })"},
    {"MIDDLE.SHT", R"(backdrop { file "B.LBM" } input { mode pointer }
                      event timeout { tenths 1 avenue goto "FILM.SHT" { chance 1 } })"},
    {"FILM.SHT", R"(backdrop { file "FILM.NXL" type stream } input { mode pointer }
                    event digit 0 { avenue goto "AFTER.SHT" { chance 1 } })"},
    {"AFTER.SHT", R"(backdrop { file "A.LBM" } input { mode pointer })"},
};

class DriveFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = TempFolder("drive");
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "c");
        for (const char *bank : {"melodic.bnk", "drum.bnk"})
            std::filesystem::copy_file(std::filesystem::path(QVX_BINARY_DIR) / "banks" / bank,
                                       root_ / "c" / bank);
        std::vector<std::uint8_t> bytes;
        std::string err;
        for (auto &s : kShots) {
            ASSERT_TRUE(qvxtool::CompileShotSource(s[0], s[1], bytes, err)) << err;
            WriteFile(root_ / "d" / s[0], bytes);
        }
        tools::IndexedImage img;
        img.width = 320;
        img.height = 200;
        for (int i = 0; i < 256; ++i)
            img.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2),
                                   static_cast<std::uint8_t>(255 - i)});
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                img.pixels.push_back(static_cast<std::uint8_t>((5 * x + y) & 0xFF));
        ASSERT_EQ(tools::writeIndexedPng((root_ / "d" / "f.png").string(), img), "");
        // Six full pictures: far more than the first fill of the ring, so the
        // stream keeps reading the disc while it plays.
        std::string source = "screen width 320 height 200 depth 8\n";
        for (int t = 0; t < 60; t += 10) source += "picture f.png at " + std::to_string(t) + "\n";
        nxltool::Source src;
        ASSERT_EQ(nxltool::parseSource(source + "end\n", "film", src), "");
        std::vector<std::uint8_t> film;
        ASSERT_EQ(nxltool::encodeSource(src, "film", (root_ / "d").string(), film), "");
        WriteFile(root_ / "d" / "FILM.NXL", film);
        WriteGreyPicture(root_ / "d" / "A.LBM", 40);
        WriteGreyPicture(root_ / "d" / "B.LBM", 200);
    }
    void TearDown() override {
        vpc::setHostOptions({});
        std::filesystem::remove_all(root_);
    }

    struct Run {
        std::string output;
        std::vector<std::string> shots;  // in the order they became current
        bool endedEarly = false;         // before the time limit
        int filesLeft = 0, streamsLeft = 0, xmsLeft = 0;
    };

    // Plays the movie from START.SHT; `fault` is called at every tick with
    // the current shot's name and whether its stream has shown a picture.
    Run play(const std::function<void(const std::string &, bool)> &fault) {
        vpc::setHostOptions({});
        vpc::HeadlessHost host;
        vpc::Machine machine(host);
        vpc::setCurrentMachine(&machine);
        const vpc::Nanos limit = vpc::ticksToNanos(kLimitTicks);
        machine.setTimeLimit(limit);
        vpc::dos().mount('C', {root_ / "c"}, "HARDDISK");
        vpc::dos().mount('D', {root_ / "d"}, "TORVA1");
        vpc::dos().setCurrentDrive('C');
        TheShotState().CurrentShot = nullptr;  // a shot of an earlier run lived in its machine
        Run run;
        machine.events().addPeriodic(60, [&] {
            std::string now = TheShotState().CurrentShot ? TheShotState().CurrentShot->Name : "";
            if (!now.empty() && (run.shots.empty() || run.shots.back() != now))
                run.shots.push_back(now);
            fault(now, now == "FILM.SHT" && TheStream().XLNFrames > 0);
        });
        vpc::runOnMachine(machine, {"QVXPLAY"}, QvxMain);
        run.output = machine.console().output();
        run.endedEarly = machine.now() < limit;
        run.filesLeft = vpc::dos().openHandles();
        run.streamsLeft = vpc::dosOpenStreams();
        run.xmsLeft = vpc::xms().handlesInUse();
        TheShotState().CurrentShot = nullptr;
        TheGraphics().CurrentView = TheGraphics().NewView = nullptr;
        vpc::setCurrentMachine(nullptr);
        return run;
    }

    std::filesystem::path root_;
};

// Calls `act` once, the first time the movie is at `shot` (with its stream
// playing, for FILM.SHT).
std::function<void(const std::string &, bool)> Once(std::string shot, std::function<void()> act) {
    auto done = std::make_shared<bool>(false);
    return [=](const std::string &now, bool streaming) {
        if (*done || now != shot || (shot == "FILM.SHT" && !streaming)) return;
        *done = true;
        act();
    };
}

TEST_F(DriveFaults, ReadFaultsAndAVanishingDisc) {
    const std::vector<std::string> all = {"START.SHT", "MIDDLE.SHT", "FILM.SHT", "AFTER.SHT"};
    struct Case {
        const char *name;
        std::function<void(const std::string &, bool)> fault;
        std::string error;  // empty: the movie plays to AFTER.SHT
        std::vector<std::string> shots;
    } cases[] = {
        {"nine faults loading a shot and its picture",
         Once("START.SHT", [] { vpc::dos().injectReadFaults('D', 9); }), "", all},
        {"ten faults loading a shot and its picture",
         Once("START.SHT", [] { vpc::dos().injectReadFaults('D', 10); }),
         "Read Fault",
         {"START.SHT"}},
        {"five faults in each of two shots: each shot has its own nine",
         [a = Once("START.SHT", [] { vpc::dos().injectReadFaults('D', 5); }),
          b = Once("MIDDLE.SHT", [] { vpc::dos().injectReadFaults('D', 5); })](
             const std::string &now, bool s) {
             a(now, s);
             b(now, s);
         },
         "", all},
        {"nine faults while the stream plays",
         Once("FILM.SHT", [] { vpc::dos().injectReadFaults('D', 9); }), "", all},
        {"ten faults while the stream plays",
         Once("FILM.SHT", [] { vpc::dos().injectReadFaults('D', 10); }),
         "Read Fault",
         {"START.SHT", "MIDDLE.SHT", "FILM.SHT"}},
        {"the disc taken out while the stream plays",
         Once("FILM.SHT", [] { vpc::dos().setDriveReady('D', false); }),
         "Drive Not Ready",
         {"START.SHT", "MIDDLE.SHT", "FILM.SHT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run r = play(c.fault);
        EXPECT_EQ(r.shots, c.shots);
        if (c.error.empty()) {
            EXPECT_EQ(r.output.find("Critical"), std::string::npos) << r.output;
            EXPECT_FALSE(r.endedEarly);
        } else {
            EXPECT_TRUE(r.output.ends_with(kCritical + c.error + kReboot)) << r.output;
            EXPECT_TRUE(r.endedEarly) << "the player hung";
        }
        EXPECT_EQ(r.filesLeft, 0);
        EXPECT_EQ(r.streamsLeft, 0);
        if (r.endedEarly) {
            EXPECT_EQ(r.xmsLeft, 0);  // extended memory outlives a program that keeps it
        }
    }
}

}  // namespace
}  // namespace faults
