// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine_fixture.h"

namespace {

using namespace vpc;

struct Call {
    std::uint16_t conditions, buttons;
    std::int16_t x, y;
    friend bool operator==(const Call &, const Call &) = default;
};
std::vector<Call> g_calls;
void record(std::uint16_t c, std::uint16_t b, std::int16_t x, std::int16_t y) {
    g_calls.push_back({c, b, x, y});
}

class Mouse : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_calls.clear();
    }
};

TEST_F(Mouse, ResetRangesAndStatus) {
    std::uint16_t buttons = 0;
    EXPECT_EQ(mouse().reset(&buttons), kMouseDriverPresent);
    EXPECT_EQ(buttons, 3);
    std::int16_t x = 0, y = 0;
    mouse().status(&buttons, &x, &y);
    EXPECT_EQ(x, 320);  // middle of the 640 x 200 virtual screen
    EXPECT_EQ(y, 100);
    mouse().setHorizontalRange(319, 0);  // put in order, pointer moved inside
    mouse().setVerticalRange(0, 199);
    mouse().status(&buttons, &x, &y);
    EXPECT_EQ(x, 319);
    mouse().moveTo(-20, 400);
    mouse().status(&buttons, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 199);
}

TEST_F(Mouse, CallbackGetsConditionsInItsMaskAtInterruptTime) {
    mouse().reset(nullptr);
    mouse().setHorizontalRange(0, 319);
    mouse().setHandler(kMouseLeftDown | kMouseLeftUp | kMouseMoved, record);
    mouse().moveTo(10, 20);
    mouse().moveTo(10, 20);      // no movement, no call
    mouse().press(kMouseRight);  // not in the mask
    mouse().press(kMouseLeft);
    EXPECT_TRUE(g_calls.empty());
    settle();
    mouse().release(kMouseLeft | kMouseRight);  // one call, both bits
    settle();
    EXPECT_EQ(g_calls, (std::vector<Call>{{kMouseMoved, 0, 10, 20},
                                          {kMouseLeftDown, kMouseLeft | kMouseRight, 10, 20},
                                          {kMouseLeftUp | kMouseRightUp, 0, 10, 20}}));
}

TEST_F(Mouse, ResetRemovesTheHandlerAndCallsOnTheirWay) {
    mouse().reset(nullptr);
    mouse().setHandler(0x7F, record);
    mouse().press(kMouseLeft);
    mouse().softwareReset(nullptr);
    mouse().release(kMouseLeft);
    settle();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Mouse, AbsentDriverAnswersNothing) {
    mouse().setInstalled(false);
    std::uint16_t buttons = 9;
    EXPECT_EQ(mouse().reset(&buttons), 0);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(mouse().softwareReset(nullptr), 0x21);
    mouse().setHandler(0x7F, record);
    mouse().moveTo(5, 5);
    mouse().press(kMouseLeft);
    settle();
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
