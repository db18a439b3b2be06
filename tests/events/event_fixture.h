// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with a headless host and the event system up, for tests that
// drive it tick by tick on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/events/events.h"
#include "player/events/private/events_state.h"

struct PostedEvent {
    std::uint8_t code;
    std::uint16_t message;
    std::uint8_t mods;
    std::uint32_t when;
    std::int16_t x, y;
    EvtCtlValue ctl;

    friend bool operator==(const PostedEvent &, const PostedEvent &) = default;
};

class EventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vpc::setCurrentMachine(&machine);
        TheEvents().Joypad = 0;
        ASSERT_EQ(InitEvents(), 1);
        ASSERT_EQ(TIM_Init(), 0);
    }
    void TearDown() override {
        TIM_UnInit();
        KillEvents();
        TheEvents().Joypad = 0;
        vpc::setCurrentMachine(nullptr);
    }

    // Lets `n` ticks of virtual time pass.
    void runTicks(int n) {
        elapsed += n;
        machine.advance(vpc::ticksToNanos(elapsed) - machine.now());
    }

    // Everything queued, in order, through the given mask.
    std::vector<PostedEvent> drain(std::uint16_t mask = 0xFFFF) {
        std::vector<PostedEvent> out;
        SysEvent e{};
        while (GetNextEvent(&e, mask))
            out.push_back({e.EvtCode, e.EvtMessage, e.EvtMods, e.EvtWhen, e.EvtWhereX, e.EvtWhereY,
                           e.EvtCtl});
        return out;
    }

    std::int64_t elapsed = 0;  // ticks run so far
    vpc::HeadlessHost host;
    vpc::Machine machine{host};
};
