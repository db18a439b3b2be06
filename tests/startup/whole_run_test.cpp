// SPDX-License-Identifier: GPL-3.0-or-later
// The player from its banner through a first shot to an orderly end, on a
// one-shot disc made here by the tools.
#include "startup_fixture.h"
#include "tools/iff/iff_write.h"
#include "tools/shot/shot_source.h"

namespace startup_test {
namespace {

TEST_F(PlayerRun, FromTheBannerToTheEndOfTheGame) {
    tools::Indexed pic;
    pic.width = 320;
    pic.height = 200;
    pic.planes = 4;
    for (int i = 0; i < 16; ++i) pic.palette.push_back(static_cast<std::uint32_t>(i * 0x101010));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pic.pix.push_back(static_cast<std::uint8_t>((x / 20 + y / 25) % 16));
    tools::Bytes lbm = tools::EncodeIlbm(pic, tools::IlbmOptions{});
    put("d/TORVA1/HALL.LBM", std::string(lbm.begin(), lbm.end()));
    std::vector<std::uint8_t> shot;
    std::string error;
    ASSERT_TRUE(
        qvxtool::CompileShotSource("start.txt",
                                   "backdrop { file \"HALL.LBM\" }\n"
                                   "input { mode pointer }\n"
                                   "event timeout { secs 2 avenue end-of-game { chance 1 } }\n",
                                   shot, error))
        << error;
    put("d/TORVA1/START.SHT", std::string(shot.begin(), shot.end()));

    EXPECT_EQ(run({"-P", "TORVA1/"}, 431), 0);
    EXPECT_NE(output_.find("\x10 CD-ROM Drive 'D:' Volume: TORVA1\n"), std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("Failed to find data files."), std::string::npos) << output_;
    EXPECT_LT(machine_->ticks(), 1000);  // ended by the game, not by the time limit
    // Build 4.31 logged the run on C:.
    EXPECT_TRUE(std::filesystem::exists(root_ / "c" / "QVXEXEC.LOG"));
}

}  // namespace
}  // namespace startup_test
