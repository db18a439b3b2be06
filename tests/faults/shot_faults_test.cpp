// SPDX-License-Identifier: GPL-3.0-or-later
// Memory running out at each allocation point of running a shot (the shot
// file, its records, its picture or animation) and of setting up a stream,
// in conventional memory and in XMS. Each failure ends with the message the
// player gives for it or degrades as the player does, and whatever the
// failed step took is given back: once the movie goes on, the levels are
// those of a run without the failure.
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "fault_world.h"
#include "player/graphics/private/graphics_state.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot_runner.h"
#include "tools/common/indexed_png.h"
#include "tools/iff/anim_build.h"
#include "tools/iff/iff_write.h"
#include "tools/nxl/nxl_encode.h"
#include "tools/nxl/nxl_source.h"
#include "tools/shot/shot_source.h"

namespace faults {
namespace {

tools::RgbImage Frame(int shift) {
    tools::RgbImage img;
    img.width = 320;
    img.height = 200;
    img.rgb.resize(320 * 200 * 3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t *p = &img.rgb[3 * (static_cast<std::size_t>(y) * 320 + x)];
            int i = ((x + shift) / 16 + y / 16) % 16;
            p[0] = static_cast<std::uint8_t>(i * 16);
            p[1] = static_cast<std::uint8_t>(255 - i * 16);
            p[2] = static_cast<std::uint8_t>(i * 5);
        }
    return img;
}

// A still shot to come back to, a shot with every kind of record and an
// animation, and a shot that streams.
const char *kStill = R"(backdrop { file "PIC.LBM" } input { mode pointer }
event timeout { avenue goto "RICH.SHT" { chance 1 } })";

const char *kRich = R"(backdrop { file "RUN.ANM" type animation frames 3 rate 30 }
input { mode cursor-frame box-width 2 }
script { $VISITS = $VISITS + 1 }
event hotspot {
    polygon (10,10) (90,10) (90,60) (10,60)
    avenue goto "STILL.SHT" { chance 2 push frames 1 3
        sample { file "DOOR.8SV" command stop type load loops 1 }
        cd { track 2 volume 100 }
        song { file "HALL.MID" action start loops 0 }
        script { $DOOR = 1 } }
    avenue goto "STILL.SHT" { chance 1 computer-audio { file "CREAK.8SV" type play } }
}
event hotspot {
    polygon (100,100) (200,100) (150,180)
    avenue return { script { $BACK = $BACK + 1 } }
}
event digit 1 { avenue nothing { } }
event timeout { secs 1 avenue goto "STILL.SHT" { chance 1 } })";

const char *kStreamShot = R"(backdrop { file "FILM.NXL" type stream } input { mode pointer }
event digit 0 { avenue goto "STILL.SHT" { chance 1 } })";

class ShotFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TempFolder("shot");
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::vector<std::uint8_t> bytes;
        std::string err;
        for (auto [name, source] : {std::pair{"STILL.SHT", kStill}, std::pair{"RICH.SHT", kRich},
                                    std::pair{"STREAM.SHT", kStreamShot}}) {
            ASSERT_TRUE(qvxtool::CompileShotSource(name, source, bytes, err)) << err;
            WriteFile(dir_ / name, bytes);
        }
        tools::IlbmOptions io;
        io.planes = 4;
        tools::Indexed pic;
        ASSERT_TRUE(tools::Quantise(Frame(0), io, pic, err)) << err;
        WriteFile(dir_ / "PIC.LBM", tools::EncodeIlbm(pic, io));
        tools::AnimOptions ao;
        ao.ilbm.planes = 4;
        tools::Bytes anim;
        ASSERT_TRUE(tools::BuildAnim({Frame(0), Frame(4), Frame(8)}, ao, anim, err)) << err;
        WriteFile(dir_ / "RUN.ANM", anim);

        tools::IndexedImage img;
        img.width = 320;
        img.height = 200;
        for (int i = 0; i < 256; ++i)
            img.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 3)});
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                img.pixels.push_back(static_cast<std::uint8_t>((x + 3 * y) & 0xFF));
        ASSERT_EQ(tools::writeIndexedPng((dir_ / "f.png").string(), img), "");
        nxltool::Source src;
        ASSERT_EQ(nxltool::parseSource("screen width 320 height 200 depth 8\n"
                                       "picture f.png at 0\npicture f.png at 5\n"
                                       "picture f.png at 10\nend\n",
                                       "film", src),
                  "");
        std::vector<std::uint8_t> film;
        ASSERT_EQ(nxltool::encodeSource(src, "film", dir_.string(), film), "");
        WriteFile(dir_ / "FILM.NXL", film);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // How a step under a failed allocation came out.
    enum class Outcome { Ran, Failed, Ended };
    struct Pool {
        const char *name;
        std::function<void(int)> arm;  // 0 disarms
        std::function<bool()> pending;
    };
    static Pool Arena() {
        return {"conventional memory", [](int k) { vpc::pc().memory().failAllocationNumber(k); },
                [] { return vpc::pc().memory().failurePending(); }};
    }
    static Pool Xms() {
        return {"XMS", [](int k) { vpc::xms().failAllocationNumber(k); },
                [] { return vpc::xms().failurePending(); }};
    }

    // For k = 1, 2, ... on a fresh world: `warm` brings the movie to its
    // steady state, allocation k of `step` fails, `judge` checks what the
    // player said or did, then `warm` runs once more without a failure and
    // the levels must be those of the steady state. Stops at the first k
    // that the step no longer reaches. Returns the outcomes seen.
    std::set<Outcome> sweep(const Pool &pool, const std::function<void(PlayerWorld &)> &warm,
                            const std::function<int()> &step,
                            const std::function<void(PlayerWorld &, Outcome, int)> &judge) {
        SCOPED_TRACE(pool.name);
        std::set<Outcome> seen;
        int k = 1;
        for (; k < 400; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            PlayerWorld w(dir_);
            warm(w);
            warm(w);
            const Levels steady = LevelsNow();
            pool.arm(k);
            int r = w.call(step);
            bool fired = !pool.pending();
            pool.arm(0);
            Outcome o = w.ended() ? Outcome::Ended : r < 0 ? Outcome::Failed : Outcome::Ran;
            if (!fired) {
                EXPECT_EQ(o, Outcome::Ran) << w.said();
                break;
            }
            seen.insert(o);
            judge(w, o, r);
            if (o == Outcome::Ended) {
                // The program is over: only what DOS would not take back
                // counts, its files and the extended memory it holds.
                EXPECT_EQ(vpc::dos().openHandles(), 0);
                EXPECT_EQ(vpc::dosOpenStreams(), 0);
                EXPECT_EQ(vpc::xms().handlesInUse(), 0) << w.said();
                continue;
            }
            warm(w);
            EXPECT_EQ(LevelsNow(), steady);
            if (::testing::Test::HasFailure()) break;  // one broken case tells enough
        }
        EXPECT_LT(k, 400);
        return seen;
    }

    std::filesystem::path dir_;
};

// What a failed shot says: one of the shot runner's or reader's lines.
void ExpectShotFailureLogged(PlayerWorld &w, std::size_t logFrom) {
    std::string tail = w.log().substr(logFrom);
    bool opening =
        tail.find("*Error opening shot RICH.SHT in shot STILL.SHT\n") != std::string::npos;
    bool graphic =
        tail.find("Error Opening Graphic RUN.ANM in shot RICH.SHT\n") != std::string::npos;
    EXPECT_TRUE(opening || graphic) << tail;
    if (opening) {
        EXPECT_TRUE(tail.find("AllocShot failed\n\r") != std::string::npos ||
                    tail.find("ReadQVX4FORM failed\n\r") != std::string::npos)
            << tail;
        EXPECT_STREQ(TheShotState().CurrentShot->Name, "STILL.SHT");  // the previous shot stays
    } else {
        EXPECT_STREQ(TheShotState().CurrentShot->Name, "RICH.SHT");
    }
}

TEST_F(ShotFaults, EachAllocationOfRunningAShotFailsCleanly) {
    std::size_t logFrom = 0;
    auto warm = [&](PlayerWorld &w) {
        ASSERT_EQ(ExecuteShot("STILL.SHT"), 0);
        logFrom = w.log().size();
    };
    auto step = [] { return ExecuteShot("RICH.SHT"); };
    auto judge = [&](PlayerWorld &w, Outcome o, int) {
        if (o == Outcome::Ended) {
            EXPECT_TRUE(w.said() == "Out of memory.\n" || w.said() == "Out of XMS Memory.\n")
                << w.said();
        } else if (o == Outcome::Failed) {
            ExpectShotFailureLogged(w, logFrom);
        } else {
            EXPECT_STREQ(TheShotState().CurrentShot->Name,
                         "RICH.SHT");  // a part of it was left out
        }
    };
    std::set<Outcome> arena = sweep(Arena(), warm, step, judge);
    EXPECT_EQ(arena, (std::set<Outcome>{Outcome::Ran, Outcome::Failed, Outcome::Ended}));
    std::set<Outcome> xms = sweep(Xms(), warm, step, judge);
    EXPECT_FALSE(xms.empty()) << "the animation used no XMS";
}

TEST_F(ShotFaults, EachAllocationOfStartingAStreamFailsCleanly) {
    std::size_t logFrom = 0;
    auto warm = [&](PlayerWorld &w) {
        ASSERT_EQ(ExecuteShot("STREAM.SHT"), 0);
        logFrom = w.log().size();
    };
    auto step = [] { return ExecuteShot("STREAM.SHT"); };
    auto judge = [&](PlayerWorld &w, Outcome o, int) {
        std::string tail = w.log().substr(logFrom);
        if (o == Outcome::Ended) {
            EXPECT_TRUE(w.said() == "Out of memory.\n" ||
                        w.said() == "Failed to initialise NXL File\n")
                << w.said();
        } else if (o == Outcome::Failed) {
            EXPECT_NE(tail.find("*Error opening shot STREAM.SHT"), std::string::npos) << tail;
        }
    };
    for (const Pool &pool : {Arena(), Xms()}) {
        std::set<Outcome> seen = sweep(pool, warm, step, judge);
        if (std::strcmp(pool.name, "XMS") != 0) {
            EXPECT_EQ(seen, (std::set<Outcome>{Outcome::Failed, Outcome::Ended}));
        }
    }

    // The stream's own set-up, without the shot around it: a refused start
    // gives back the file, the view and the palette and leaves the screen's view.
    auto play = [](PlayerWorld &) { ASSERT_EQ(CDXL("FILM.NXL"), 0); };
    ViewPtr before = nullptr;
    auto start = [&before] {
        before = TheGraphics().CurrentView;
        return CDXL("FILM.NXL");
    };
    std::set<Outcome> seen = sweep(Arena(), play, start, [&before](PlayerWorld &, Outcome o, int) {
        EXPECT_EQ(o, Outcome::Failed);
        EXPECT_EQ(TheGraphics().CurrentView, before);
    });
    EXPECT_EQ(seen, std::set<Outcome>{Outcome::Failed});
}

TEST_F(ShotFaults, StreamBuffersThatCannotBeHadAreReportedAndGivenBack) {
    struct Case {
        int allocation;
        const char *message;
    } cases[] = {{1, ""},
                 {2, "\x10 SOS Error: Could not allocate Audio Buffer\n"},
                 {3, "\x10 SOS Error: Could not allocate SFX Buffer\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.allocation);
        PlayerWorld w(dir_);
        XL_UnInit();
        const Levels before = LevelsNow();
        vpc::pc().memory().failAllocationNumber(c.allocation);
        EXPECT_EQ(w.call([] { return XL_Init(); }), 0);
        EXPECT_FALSE(vpc::pc().memory().failurePending());
        vpc::pc().memory().failAllocationNumber(0);
        EXPECT_EQ(w.said(), c.message);
        XL_UnInit();  // what start-up's teardown does
        EXPECT_EQ(LevelsNow(), before);
    }
}

}  // namespace
}  // namespace faults
