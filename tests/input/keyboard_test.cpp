// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine_fixture.h"
#include "platform/input/bios_keyboard.h"
#include "support/keyboard_bytes.h"

namespace {

using namespace vpc;

// What a program's IRQ 1 handler saw on port 0x60.
std::vector<std::uint8_t> &g_bytes = testsupport::keyboardBytes();
constexpr auto recordingHandler = testsupport::recordKeyboardByte;

class Keyboard : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_bytes.clear();
        previous = keyboard().setHandler(recordingHandler);
    }
    InterruptHandler previous = nullptr;
};

TEST_F(Keyboard, SendsSetOneMakeAndBreakCodesWithThePrefixForGreyKeys) {
    EXPECT_EQ(previous, &biosKeyboardInterrupt);
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
    };
    for (const Case &c : {Case{"A", {0x1E, 0x9E}}, Case{"Esc", {0x01, 0x81}},
                          Case{"Left", {0x4B, 0xCB}}, Case{"GreyLeft", {0xE0, 0x4B, 0xE0, 0xCB}},
                          Case{"GreyEnter", {0xE0, 0x1C, 0xE0, 0x9C}}, Case{"F12", {0x58, 0xD8}}}) {
        SCOPED_TRACE(c.name);
        g_bytes.clear();
        auto k = scanKeyByName(c.name);
        ASSERT_TRUE(k);
        keyboard().pressKey(*k);
        keyboard().releaseKey(*k);
        EXPECT_TRUE(g_bytes.empty());  // delivered at interrupt time, not at once
        settle();
        EXPECT_EQ(g_bytes, c.bytes);
    }
    EXPECT_EQ(keyboard().acknowledgements(), 16u);  // one per byte
    // A release of a key that is not down sends nothing.
    g_bytes.clear();
    keyboard().releaseKey(scan::kEsc);
    settle();
    EXPECT_TRUE(g_bytes.empty());
}

TEST_F(Keyboard, AHeldShiftIsTakenBackAroundGreyCursorKeys) {
    keyboard().pressKey(scan::kLShift);
    keyboard().pressKey(scan::kGreyLeft);
    keyboard().releaseKey(scan::kGreyLeft);
    keyboard().pressKey(scan::kGreyEnter);  // not in the cursor block
    keyboard().releaseKey(scan::kGreyEnter);
    keyboard().releaseKey(scan::kLShift);
    settle();
    EXPECT_EQ(g_bytes, (std::vector<std::uint8_t>{0x2A, 0xE0, 0xAA, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0,
                                                  0x2A, 0xE0, 0x1C, 0xE0, 0x9C, 0xAA}));
}

TEST_F(Keyboard, TypematicDelayAndRateFollowTheBiosCodes) {
    struct Case {
        std::uint8_t delay, rate;
        Nanos firstRepeat, period;
    };
    for (Case c : {Case{0, 0, 250 * kNanosPerMilli, kNanosPerSecond / 30},
                   Case{1, 0x0B, 500 * kNanosPerMilli, kNanosPerSecond * 11 * 2 / 240},
                   Case{3, 0x1F, 1000 * kNanosPerMilli, kNanosPerSecond * 15 * 8 / 240}}) {
        SCOPED_TRACE(int(c.rate));
        biosSetTypematic(c.delay, c.rate);
        std::vector<Nanos> at;
        keyboard().setHandler(+[] { g_bytes.push_back(inp(kKeyboardDataPort)); });
        g_bytes.clear();
        Nanos start = machine.now();
        keyboard().pressKey(scan::kSpace);
        std::size_t seen = 0;
        while (at.size() < 4) {
            machine.idle();
            if (g_bytes.size() != seen) {
                seen = g_bytes.size();
                at.push_back(machine.now() - start);
            }
        }
        keyboard().releaseKey(scan::kSpace);
        settle();
        EXPECT_EQ(at[0], 0);
        EXPECT_EQ(at[1], c.firstRepeat);
        EXPECT_EQ(at[2] - at[1], c.period);
        EXPECT_NEAR(static_cast<double>(at[3] - at[2]), static_cast<double>(c.period), 1.0);
    }
}

TEST_F(Keyboard, OnlyTheLastKeyPressedRepeats) {
    biosSetTypematic(0, 0);
    keyboard().pressKey(scan::kLeft);
    keyboard().pressKey(scan::kUp);
    machine.advance(kNanosPerSecond / 2);
    keyboard().releaseKey(scan::kUp);
    machine.advance(kNanosPerSecond / 2);  // Left is still down but no longer repeats
    std::size_t lefts = 0, ups = 0;
    for (auto b : g_bytes) {
        lefts += b == 0x4B;
        ups += b == 0x48;
    }
    EXPECT_EQ(lefts, 1u);
    EXPECT_GT(ups, 5u);
}

class BiosKeys : public MachineTest {};

TEST_F(BiosKeys, TranslatesKeysAsTheBiosDoes) {
    struct Case {
        const char *keys;
        std::uint16_t standard, enhanced;
    };
    const Case cases[] = {
        {"A", 0x1E61, 0x1E61},        {"LShift+A", 0x1E41, 0x1E41},  {"Ctrl+A", 0x1E01, 0x1E01},
        {"Alt+A", 0x1E00, 0x1E00},    {"Enter", 0x1C0D, 0x1C0D},     {"GreyEnter", 0x1C0D, 0xE00D},
        {"Esc", 0x011B, 0x011B},      {"Left", 0x4B00, 0x4B00},      {"GreyLeft", 0x4B00, 0x4BE0},
        {"F1", 0x3B00, 0x3B00},       {"LShift+F1", 0x5400, 0x5400}, {"7", 0x0837, 0x0837},
        {"LShift+7", 0x0826, 0x0826}, {"Space", 0x3920, 0x3920},     {"Backspace", 0x0E08, 0x0E08},
        {"KpMinus", 0x4A2D, 0x4A2D},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        for (bool enhanced : {false, true}) {
            pressKeys(c.keys);
            releaseKeys(c.keys);
            settle();
            EXPECT_EQ(biosPeekKey(enhanced), enhanced ? c.enhanced : c.standard);
            EXPECT_EQ(biosReadKey(enhanced), enhanced ? c.enhanced : c.standard);
            EXPECT_FALSE(biosPeekKey(enhanced));
        }
    }
}

TEST_F(BiosKeys, CapsLockTogglesAndF11IsForEnhancedReadsOnly) {
    pressKeys("CapsLock");
    releaseKeys("CapsLock");
    pressKeys("F11");
    releaseKeys("F11");
    pressKeys("Q");
    releaseKeys("Q");
    settle();
    EXPECT_TRUE(biosShiftFlags() & kShiftCapsLock);
    EXPECT_EQ(biosReadKey(false), 0x1051);  // F11 skipped
    EXPECT_FALSE(biosPeekKey(true));
}

TEST_F(BiosKeys, TypeAheadHoldsFifteenKeysAndWaitingIdles) {
    for (int i = 0; i < 20; ++i) {
        pressKeys("Z");
        releaseKeys("Z");
    }
    settle();
    int n = 0;
    while (biosPeekKey()) {
        biosReadKey();
        ++n;
    }
    EXPECT_EQ(n, 15);

    // A wait for a key lets virtual time run until one comes.
    Nanos t = machine.now();
    machine.events().addAt(t + kNanosPerSecond, [] { pressKeys("Y"); });
    EXPECT_EQ(biosReadKey(), 0x1579);
    EXPECT_GE(machine.now(), t + kNanosPerSecond);
}

}  // namespace
