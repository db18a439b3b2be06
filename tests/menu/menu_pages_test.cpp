// SPDX-License-Identifier: GPL-3.0-or-later
// The menu model's Keys and Discs pages: a key pressed is the choice it was
// asked for, Esc (back) drops the question and nothing else, a binding goes
// into the settings, and a disc chosen waits for the host.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/menu/menu.h"
#include "support/scratch.h"

namespace {

using namespace vpc;

class MenuPages : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir = testsupport::FreshTestFolder("qvx-menu-pages");
    SaveSlots slots{dir, GameSaveHooks{}};
    Settings settings;
    Menu menu{slots, settings};
};

TEST_F(MenuPages, KeysPressedBecomeTheBindingAndBackOnlyCancelsTheWait) {
    menu.open(MenuPage::Keys);
    menu.beginCapture(Menu::Capture::Source);
    menu.back();  // Esc while waiting for a key
    EXPECT_EQ(menu.capturing(), Menu::Capture::None);
    EXPECT_EQ(menu.page(), MenuPage::Keys);
    menu.beginCapture(Menu::Capture::Source);
    menu.captured("J");
    menu.beginCapture(Menu::Capture::Target);
    menu.captured("KpMinus");
    EXPECT_EQ(menu.capturing(), Menu::Capture::None);
    menu.bind();
    EXPECT_TRUE(menu.takeSettingsChange());
    EXPECT_EQ(targetName(settings.keys.target("J")), "KpMinus");
    EXPECT_EQ(menu.message(), "J now does KpMinus");

    menu.bindTarget() = "NoSuchKey";
    menu.bind();
    EXPECT_FALSE(menu.takeSettingsChange());
    EXPECT_EQ(targetName(settings.keys.target("J")), "KpMinus");
    EXPECT_FALSE(menu.message().empty());
}

TEST_F(MenuPages, ADiscChosenWaitsForTheHost) {
    menu.setDiscs(3, 0);
    menu.open(MenuPage::Discs);
    menu.chooseDisc(5);  // no such disc
    EXPECT_FALSE(menu.takeDiscChoice());
    menu.chooseDisc(2);
    EXPECT_EQ(menu.currentDisc(), 2u);
    EXPECT_EQ(menu.message(), "Disc 3 of 3 is in drive D:");
    EXPECT_EQ(menu.takeDiscChoice(), 2u);
    EXPECT_FALSE(menu.takeDiscChoice());
    menu.back();
    EXPECT_EQ(menu.page(), MenuPage::Main);
}

}  // namespace
