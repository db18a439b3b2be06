// Two player runs in one process behave as two processes: what the first run
// found (a ReelMagic card with the palette fix) is not inherited by the next.
#include <gtest/gtest.h>

#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/sound/sound.h"
#include "player/stream/stream.h"
#include "startup_fixture.h"

namespace startup_test {
namespace {

TEST_F(PlayerRun, ARunAfterAReelMagicRunStartsAsANewProcess) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    run({});
    const std::string alone = output_;
    const std::int16_t playedAlone = Count;

    vpc::MachineProfile reelMagic;
    reelMagic.mpegCard = true;
    reelMagic.mpegPaletteFix = true;
    run({}, 432, reelMagic);
    EXPECT_NE(output_.find("ReelMagic Card Detected. (Palette Fix Enabled)"), std::string::npos)
        << output_;
    EXPECT_EQ(RMPalFix, 1);

    run({});
    EXPECT_EQ(output_, alone);
    EXPECT_EQ(RMPalFix, 0);  // the card of the run before is gone with it
    EXPECT_EQ(Count, playedAlone);
    for (int slot = kFirstEffectRecord; slot < kSampleRecords; ++slot)
        EXPECT_EQ(SampleInUse[slot], -1) << slot;
}

}  // namespace
}  // namespace startup_test
