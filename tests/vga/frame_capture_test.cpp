// SPDX-License-Identifier: GPL-3.0-or-later
// Captures: a PNG and a hash line each time the displayed picture changes.
#include "platform/host/headless/frame_capture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/png.h"
#include "vga_fixture.h"

namespace {

namespace fs = std::filesystem;

// The capture folder is made, but not folders above it: a mistyped path
// is an error rather than a new tree.
TEST_F(VgaTest, CaptureFolderIsMadeButNotItsParents) {
    const fs::path dir =
        fs::temp_directory_path() / ("qvx_vga_capture-parents-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    vpc::HostOptions o;
    o.captureFrames = (dir / "missing" / "frames").string();
    std::string error;
    EXPECT_FALSE(vpc::setUpFrameCapture(machine, o, error));
    EXPECT_NE(error.find(o.captureFrames), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "missing"));
    fs::create_directories(dir);
    o.captureFrames = (dir / "frames").string();
    EXPECT_TRUE(vpc::setUpFrameCapture(machine, o, error)) << error;
    EXPECT_TRUE(fs::is_directory(dir / "frames"));
    fs::remove_all(dir);
}

TEST_F(VgaTest, CapturesEachChangedPictureByTick) {
    const fs::path dir =
        fs::temp_directory_path() / ("qvx_vga_capture-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    vpc::HostOptions o;
    o.captureFrames = (dir / "frames").string();
    o.frameHashes = (dir / "hashes.txt").string();
    fs::create_directories(dir);
    std::string error;
    ASSERT_TRUE(vpc::setUpFrameCapture(machine, o, error)) << error;

    nextPicture();  // the power-on text screen
    unchained13();
    nextPicture();  // black 320 x 200
    nextPicture();  // unchanged: nothing new
    dac(0, 63, 0, 0);
    while (machine.ticks() < 30) machine.idle();  // red, at the first retrace after

    std::ifstream in(o.frameHashes);
    std::vector<std::pair<long long, std::string>> lines;
    long long tick;
    std::string hash;
    while (in >> tick >> hash) lines.emplace_back(tick, hash);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, 0);
    EXPECT_EQ(lines[1].first, 1);  // the second retrace is at 2/70 s: tick 1
    for (auto &l : lines) EXPECT_EQ(l.second.size(), 16u);
    EXPECT_NE(lines[1].second, lines[2].second);

    int w, h;
    std::vector<std::uint32_t> px;
    char name[16];
    std::snprintf(name, sizeof name, "%08lld.png", lines[2].first);
    ASSERT_TRUE(vpc::readPng((dir / "frames" / name).string(), w, h, px));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(px[0], 0xFF0000u);

    // A screenshot is the picture now on the screen.
    const std::string shot = (dir / "shot.png").string();
    ASSERT_TRUE(vpc::saveScreenshot(shot));
    ASSERT_TRUE(vpc::readPng(shot, w, h, px));
    EXPECT_EQ(px[100], 0xFF0000u);
    fs::remove_all(dir);
}

TEST_F(VgaTest, CaptureIntoAnUnwritablePlaceIsAnError) {
    vpc::HostOptions o;
    o.frameHashes = "/nonexistent-dir/hashes.txt";
    std::string error;
    EXPECT_FALSE(vpc::setUpFrameCapture(machine, o, error));
    EXPECT_NE(error.find("/nonexistent-dir/hashes.txt"), std::string::npos);
}

}  // namespace
