// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and foreign files end cleanly.
#include <random>

#include "player/stream/nxl_format.h"
#include "stream_fixture.h"

namespace streamtest {
namespace {

using Robust = StreamTest;

std::string smallStream() {
    return "screen width 64 height 20 depth 8 audio 16000\n"
           "input slot 0\n"
           "on select stop 4 stays\n"
           "picture p.png at 0\n"
           "bar slot 0 score 1 x 0 y 0 thick 0 unit 1 colour 3 vertical 0\n"
           "audio at 2 more bytes 16\n"
           "+ 80808080808080808080808080808080\n"
           "picture p.png at 4 mode double rect 0 0 64 10\n"
           "end\n";
}

TEST_F(Robust, TruncatedAtEveryLengthEndsCleanly) {
    savePng("p.png", pattern(64, 20, 16, 1));
    auto full = build(smallStream(), "FULL.NXL");
    mode256();
    for (std::size_t n = 0; n < full.size(); ++n) {
        write("CUT.NXL",
              std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
        int r = play("CUT.NXL");
        // Shorter than the header: refused; otherwise it plays what there is.
        EXPECT_EQ(r, n < 64 ? -1 : 0) << n << " bytes";
    }
}

TEST_F(Robust, GarbageAfterTheHeaderEndsCleanly) {
    std::mt19937 rng(7);
    mode256();
    // Damaged time codes and wait flags may hold playback for ever, as they would
    // the player; the run is cut off after a minute of virtual time.
    for (int round = 0; round < 40; ++round) {
        auto bytes =
            build("screen width 320 height 200 depth " + std::to_string(round % 2 ? 4 : 8) + "\n",
                  "G.NXL");
        std::size_t n = 64 + rng() % 20000;
        for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(rng()));
        write("G.NXL", bytes);
        machine->setTimeLimit(machine->now() + vpc::ticksToNanos(3600));
        int r = play("G.NXL");
        EXPECT_TRUE((r >= 0 && r <= 255) || r == -100) << round << ": " << r;
    }
}

TEST_F(Robust, WrongVersionClosesDownAndNonPcFilesAreRefused) {
    build("screen version NXL9\nend\n", "V.NXL");
    EXPECT_EQ(play("V.NXL"), -100);
    EXPECT_NE(machine->console().output().find("Wrong NXL File Version!"), std::string::npos);

    build("screen version 1 flags 0\nend\n", "P.NXL");
    EXPECT_EQ(play("P.NXL"), -1);
    EXPECT_EQ(play("MISSING.NXL"), -1);
}

TEST_F(Robust, FramesWhoseLinesRunPastTheirSizeAreSkipped) {
    Image a = pattern(320, 200, 256, 1), b = pattern(320, 200, 256, 2);
    savePng("a.png", a);
    savePng("b.png", b);
    auto bytes = build(
        "screen width 320 height 200 depth 8\n"
        "picture a.png at 0\n"
        "picture b.png at 10\n"
        "end\n");
    // The second picture claims 64 bytes too few.
    std::size_t at = 64 + nxl::get32(bytes, 64 + nxl::kSize);
    std::uint32_t size = nxl::get32(bytes, at + nxl::kSize);
    nxl::put32(bytes, at + nxl::kSize, size - 64);
    // Join the end frame right after the shortened frame.
    bytes.erase(bytes.begin() + static_cast<long>(at + size - 64),
                bytes.begin() + static_cast<long>(at + size));
    write("T.NXL", bytes);
    mode256();
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(screen() == render(a, 0, 0));

    // A size smaller than the header (here 0, of an unknown type and of an audio
    // slice) moves on by the header.
    build(
        "screen width 320 height 200 depth 8\n"
        "raw 09000000000000000000000000000000\n"
        "+ 0000000000000000000000000000000000000000000000000000000000000000\n"
        "+ 0000000000000000000000000000000000000000000000000000000000000000\n"
        "raw 04000000000000030000000000000000\n"
        "+ 0000ffff00000000000000000000000000000000000000000000000000000000\n"
        "+ 0000000000000000000000000000000000000000000000000000000000000000\n"
        "end\n");
    EXPECT_EQ(play(), 0);
}

}  // namespace
}  // namespace streamtest
