// SPDX-License-Identifier: GPL-3.0-or-later
// midi render: a song through the player's MIDI code, heard in a WAV file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/authoring/tool_run.h"

namespace fs = std::filesystem;

namespace {

class SongRender : public authoring::ScratchTest {};

TEST_F(SongRender, TheSongIsHeardToItsEndWithTheBanksOrRefusedWithout) {
    std::ofstream(dir / "tune.txt") << "format 1\ndivision 96\ntempo 0 500000\ntrack\n"
                                       "program 0 0 0\nnote 0 0 60 100 96\nnote 96 0 67 100 96\n"
                                       "end 192\n";  // one second
    const std::string song = authoring::Quote(dir / "TUNE.MID");
    ASSERT_EQ(
        authoring::Tool("midi make " + authoring::Quote(dir / "tune.txt") + " " + song).status, 0);
    const fs::path wav = dir / "tune.wav";
    authoring::Ran r =
        authoring::Tool("midi render " + song + " " + authoring::Quote(wav) + " --banks " +
                        authoring::Quote(fs::path(QVX_BINARY_DIR) / "banks"));
    ASSERT_EQ(r.status, 0) << r.output;
    SF_INFO info{};
    SNDFILE *f = sf_open(wav.string().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> pcm(static_cast<std::size_t>(info.frames * info.channels));
    sf_read_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    // The second of notes and a second for them to die away.
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_NEAR(static_cast<double>(info.frames) / info.samplerate, 2.0, 0.05);
    int loud = 0;
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) loud = std::max(loud, std::abs(pcm[i]));
    EXPECT_GT(loud, 1000);

    // Without the banks the player's MIDI does not start: no file is left.
    const fs::path none = dir / "none.wav";
    r = authoring::Tool("midi render " + song + " " + authoring::Quote(none) + " --banks " +
                        authoring::Quote(dir));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("melodic.bnk"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(none));
}

}  // namespace
