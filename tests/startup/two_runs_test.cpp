// SPDX-License-Identifier: GPL-3.0-or-later
// Two player runs in one process behave as two processes: what the first run
// found (a ReelMagic card with the palette fix) is not inherited by the next.
#include <gtest/gtest.h>

#include "platform/dos/dos_crt.h"
#include "platform/dos/dos_errors.h"
#include "platform/host/options.h"
#include "platform/soundkit/sos_errors.h"
#include "platform/soundkit/sos_timer.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"
#include "player/sound/private/sound_state.h"
#include "player/sound/sound.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/stream.h"
#include "startup_fixture.h"

namespace startup_test {
namespace {

TEST_F(PlayerRun, ARunAfterAReelMagicRunStartsAsANewProcess) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    run({});
    const std::string alone = output_;
    const std::int16_t playedAlone = state<StreamState>().Count;

    vpc::MachineProfile reelMagic;
    reelMagic.mpegCard = true;
    reelMagic.mpegPaletteFix = true;
    run({}, 432, reelMagic);
    EXPECT_NE(output_.find("ReelMagic Card Detected. (Palette Fix Enabled)"), std::string::npos)
        << output_;
    EXPECT_EQ(state<GraphicsState>().RMPalFix, 1);

    run({});
    EXPECT_EQ(output_, alone);
    EXPECT_EQ(state<GraphicsState>().RMPalFix,
              0);  // the card of the run before is gone with it
    EXPECT_EQ(state<StreamState>().Count, playedAlone);
    for (int slot = kFirstEffectRecord; slot < kSampleRecords; ++slot)
        EXPECT_EQ(state<SoundState>().SampleInUse[slot], -1) << slot;
}

void noTick() {}

// Machines kept side by side after their runs: what a program left set on one
// (its options, the C runtime's last error, the kit timer) is its own.
TEST_F(PlayerRun, WhatOneRunSetsStaysOnItsMachine) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    vpc::MachineProfile reelMagic;
    reelMagic.mpegCard = true;
    reelMagic.mpegPaletteFix = true;
    run({}, 431, reelMagic);
    auto first = std::move(machine_);
    run({}, 432);
    auto second = std::move(machine_);
    EXPECT_EQ(vpc::hostOptions().build, 432);  // the next machine starts with the last set

    vpc::setCurrentMachine(first.get());
    EXPECT_EQ(vpc::hostOptions().build, 431);
    EXPECT_EQ(vpc::dosFopen("C:\\X.DAT", "q"), nullptr);
    EXPECT_EQ(vpc::dosLastError(), vpc::doserr::kInvalidFunction);
    vpc::HostOptions changed = vpc::hostOptions();
    changed.build = 7;
    vpc::setHostOptions(changed);
    ASSERT_EQ(sosTIMERInitSystem(0xFF00, 0), _ERR_NO_ERROR);
    HANDLE tick = 0xFFFF;
    ASSERT_EQ(sosTIMERRegisterEvent(60, noTick, &tick), _ERR_NO_ERROR);

    vpc::setCurrentMachine(second.get());
    EXPECT_EQ(vpc::hostOptions().build, 432);
    EXPECT_NE(vpc::dosLastError(), vpc::doserr::kInvalidFunction);
    HANDLE other = 0xFFFF;
    EXPECT_EQ(sosTIMERRegisterEvent(60, noTick, &other), _ERR_TIMER_NOT_INITIALIZED);
    EXPECT_EQ(sosTIMERRemoveEvent(tick), _ERR_INVALID_HANDLE);
    EXPECT_EQ(vpc::dosFopen("MISSING.DAT", "r"), nullptr);
    EXPECT_EQ(vpc::dosLastError(), vpc::doserr::kFileNotFound);

    vpc::setCurrentMachine(first.get());
    EXPECT_EQ(vpc::hostOptions().build, 7);
    EXPECT_EQ(vpc::dosLastError(), vpc::doserr::kInvalidFunction);
    EXPECT_EQ(sosTIMERRemoveEvent(tick), _ERR_NO_ERROR);
    EXPECT_EQ(sosTIMERUnInitSystem(0), _ERR_NO_ERROR);

    vpc::setCurrentMachine(nullptr);
    EXPECT_EQ(vpc::hostOptions().build, 432);  // a machine's own change stays on it
    EXPECT_EQ(vpc::dosLastError(), 0);
}

}  // namespace
}  // namespace startup_test
