// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/key_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"
#include "support/keyboard_bytes.h"

namespace {

using namespace vpc;

std::vector<std::uint8_t> &g_bytes = testsupport::keyboardBytes();

class KeyMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setCurrentMachine(&machine);
        g_bytes.clear();
        keyboard().setHandler(testsupport::recordKeyboardByte);
    }
    void TearDown() override { setCurrentMachine(nullptr); }
    // What the game's keyboard handler saw of one press and release of a host key.
    std::vector<std::uint8_t> tap(KeyRouter &router, const char *hostKey) {
        g_bytes.clear();
        const ScanKey k = *scanKeyByName(hostKey);
        EXPECT_EQ(router.key(machine, k, true), HostAction::None);
        EXPECT_EQ(router.key(machine, k, false), HostAction::None);
        machine.advance(1);
        return g_bytes;
    }
    HeadlessHost host;
    Machine machine{host};
};

TEST_F(KeyMapTest, ABoundHostKeyReachesTheGameAsThePcKeysScanCodes) {
    KeyMap map;
    KeyRouter router(map);
    EXPECT_EQ(tap(router, "K"), (std::vector<std::uint8_t>{0x25, 0xA5}));
    std::string error;
    ASSERT_TRUE(map.bind("K", "KpPlus", error)) << error;
    ASSERT_TRUE(map.bind("L", "GreyUp", error)) << error;
    EXPECT_EQ(tap(router, "K"), (std::vector<std::uint8_t>{0x4E, 0xCE}));
    EXPECT_EQ(tap(router, "L"), (std::vector<std::uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_EQ(tap(router, "J"), (std::vector<std::uint8_t>{0x24, 0xA4}));  // unbound: itself
    // A controller button bound to a PC key types it too.
    ASSERT_TRUE(map.bind("PadY", "Kp5", error)) << error;
    g_bytes.clear();
    router.button(machine, "PadY", true);
    router.button(machine, "PadY", false);
    machine.advance(1);
    EXPECT_EQ(g_bytes, (std::vector<std::uint8_t>{0x4C, 0xCC}));
    // A binding changed while the key is down: the release lets go of what the press pressed.
    g_bytes.clear();
    router.key(machine, scan::kKpPlus, false);  // nothing held: nothing sent
    router.key(machine, *scanKeyByName("K"), true);
    map.reset("K");
    router.key(machine, *scanKeyByName("K"), false);
    machine.advance(1);
    EXPECT_EQ(g_bytes, (std::vector<std::uint8_t>{0x4E, 0xCE}));
    EXPECT_EQ(tap(router, "K"), (std::vector<std::uint8_t>{0x25, 0xA5}));
}

TEST_F(KeyMapTest, HostActionsNeverReachTheGame) {
    KeyMap map;
    KeyRouter router(map);
    g_bytes.clear();
    struct Case {
        const char *source;
        HostAction action;
    };
    std::string error;
    ASSERT_TRUE(map.bind("F11", "Fullscreen", error));
    for (Case c : {Case{"F10", HostAction::Menu}, Case{"F1", HostAction::KeysPage},
                   Case{"F5", HostAction::QuickSave}, Case{"F9", HostAction::QuickLoad},
                   Case{"F12", HostAction::Screenshot}, Case{"F11", HostAction::Fullscreen}}) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(router.key(machine, *scanKeyByName(c.source), true), c.action);
        EXPECT_EQ(router.key(machine, *scanKeyByName(c.source), false), HostAction::None);
    }
    EXPECT_EQ(router.button(machine, "PadStart", true), HostAction::Menu);
    EXPECT_EQ(map.target("PadA"), KeyTarget::gamePort());
    machine.advance(1);
    EXPECT_TRUE(g_bytes.empty());
    // Bindings to the default are no bindings; reset all returns to the defaults.
    ASSERT_TRUE(map.bind("F10", "menu", error));
    EXPECT_FALSE(map.isBound("F10"));
    EXPECT_TRUE(map.isBound("f11"));
    map.resetAll();
    EXPECT_TRUE(map.bindings().empty());
    EXPECT_FALSE(map.bind("K", "Nowhere", error));
    EXPECT_FALSE(map.bind("Pad Z", "K", error));
    EXPECT_EQ(error, "no key or button is called 'Pad Z'");
}

}  // namespace
