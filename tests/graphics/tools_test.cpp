// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool's picture commands as a game author runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "platform/host/png.h"

namespace {

class PictureTools : public ::testing::Test {
  protected:
    PictureTools() {
        dir = std::filesystem::temp_directory_path() /
              ("qvx_gfxtools_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    ~PictureTools() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string &n) const { return (dir / n).string(); }
    std::filesystem::path dir;
};

TEST_F(PictureTools, RenderShowsTheAskedFrameOfAnAnimation) {
    std::vector<std::string> args = {"encode"};
    std::vector<tools::RgbImage> frames;
    for (int k = 0; k < 3; ++k) {
        frames.push_back(GfxTest::Image(320, 200, [k](int x, int y) -> std::uint32_t {
            return ((x / 40 + y / 40 + k) % 3 == 0) ? 0xF08000u : 0x2040F0u;
        }));
        std::string err;
        ASSERT_TRUE(tools::WritePngRgb(path("f" + std::to_string(k) + ".png"), frames.back(), err));
        args.push_back(path("f" + std::to_string(k) + ".png"));
    }
    args.push_back(path("a.anim"));
    ASSERT_EQ(GfxTest::Tool(tools::AnimCommand, args), 0);
    for (int frame : {0, 2, 4}) {
        ASSERT_EQ(GfxTest::Tool(tools::RenderCommand, {path("a.anim"), path("out.png"), "--frame",
                                                       std::to_string(frame)}),
                  0);
        int w = 0, h = 0;
        std::vector<std::uint32_t> px;
        ASSERT_TRUE(vpc::readPng(path("out.png"), w, h, px));
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 200);
        const tools::RgbImage &want = frames[static_cast<std::size_t>(frame % 3)];
        for (int i = 0; i < w * h; i += 97)
            ASSERT_EQ(px[static_cast<std::size_t>(i)], GfxTest::Shown(want.at(i % w, i / w)))
                << "frame " << frame;
    }
    EXPECT_EQ(GfxTest::Tool(tools::RenderCommand, {path("missing.iff"), path("out.png")}), 1);
}

TEST_F(PictureTools, DumpDecodesTheHeaders) {
    std::string err;
    ASSERT_TRUE(tools::WritePngRgb(
        path("p.png"),
        GfxTest::Image(320, 256, [](int x, int) { return x < 160 ? 0xFFu : 0xFF00u; }), err));
    ASSERT_EQ(GfxTest::Tool(tools::IlbmCommand,
                            {"encode", path("p.png"), path("p.iff"), "--mask", "--planes", "3"}),
              0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GfxTest::Tool(tools::IffCommand, {"dump", path("p.iff")}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FORM"), std::string::npos) << out;
    EXPECT_NE(out.find("raster 320x256 at 0,0, 3 planes, masking 1, compression 1"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("page 320x256"), std::string::npos) << out;
    EXPECT_NE(out.find("2 colours"), std::string::npos) << out;
    EXPECT_EQ(GfxTest::Tool(tools::IlbmCommand,
                            {"encode", path("p.png"), path("q.iff"), "--planes", "9"}),
              2);
}

}  // namespace
