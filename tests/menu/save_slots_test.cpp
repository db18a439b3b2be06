// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/save_slots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/host/headless/headless_host.h"
#include "platform/host/menu/menu.h"
#include "platform/machine/machine.h"
#include "player/shot/avenues.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/quicksave.h"
#include "player/shot/scores.h"
#include "player/startup/startup.h"
#include "support/scratch.h"

namespace {

using namespace vpc;
namespace fs = std::filesystem;

// A game whose record is "shot/disc" in plain text, and which remembers what
// it was asked to restore.
struct FakeGame {
    std::string shot = "MODES2.SHT";
    int disc = 1;
    std::string name;  // the game, as saves name it
    std::vector<std::string> restored;

    GameSaveHooks hooks() {
        GameSaveHooks h;
        h.capture = [this]() -> std::optional<std::vector<std::uint8_t>> {
            std::string r = "REC " + shot + " " + std::to_string(disc);
            return std::vector<std::uint8_t>(r.begin(), r.end());
        };
        h.describe = [](std::span<const std::uint8_t> rec) -> std::optional<SaveSummary> {
            std::string r(rec.begin(), rec.end());
            char name[64] = {};
            int d = 0;
            if (std::sscanf(r.c_str(), "REC %63s %d", name, &d) != 2) return std::nullopt;
            return SaveSummary{name, d};
        };
        h.restore = [this](std::span<const std::uint8_t> rec) {
            restored.emplace_back(rec.begin(), rec.end());
            return true;
        };
        if (!name.empty()) h.game = [this] { return name; };
        return h;
    }
};

SavePicture picture(std::uint8_t shade) {
    SavePicture p;
    p.width = kSavePictureWidth;
    p.height = kSavePictureHeight;
    p.rgb.assign(static_cast<std::size_t>(p.width) * p.height * 3, shade);
    return p;
}

class SaveSlotsTest : public ::testing::Test {
  protected:
    std::filesystem::path dir = testsupport::FreshTestFolder("qvx-save-slots");
    FakeGame game;
};

TEST_F(SaveSlotsTest, EverySlotSavesAndLoadsItsOwnShotAndPicture) {
    SaveSlots slots(dir, game.hooks());
    std::string message;
    for (int n = 1; n <= kQuickSaveSlots; ++n) {
        EXPECT_TRUE(slots.slot(n).empty);
        game.shot = "SHOT" + std::to_string(n) + ".SHT";
        game.disc = 1 + n % 3;
        ASSERT_EQ(slots.save(n, "", false, picture(static_cast<std::uint8_t>(n)), message),
                  SaveSlots::SaveResult::Saved)
            << message;
        EXPECT_EQ(message, "Saved to slot " + std::to_string(n));
    }
    SaveSlots again(dir, game.hooks());  // as a later run sees them
    for (int n = 1; n <= kQuickSaveSlots; ++n) {
        SCOPED_TRACE(n);
        const SlotView &v = again.slot(n);
        ASSERT_FALSE(v.empty);
        EXPECT_EQ(v.error, "");
        EXPECT_EQ(v.save.shot, "SHOT" + std::to_string(n) + ".SHT");
        EXPECT_EQ(v.save.disc, 1 + n % 3);
        EXPECT_EQ(v.save.name, defaultSaveName(1 + n % 3, v.save.shot));
        EXPECT_GT(v.save.time, 1'600'000'000);
        EXPECT_EQ(v.save.picture.rgb, picture(static_cast<std::uint8_t>(n)).rgb);
        ASSERT_TRUE(again.load(n, message)) << message;
        EXPECT_EQ(game.restored.back(),
                  "REC SHOT" + std::to_string(n) + ".SHT " + std::to_string(1 + n % 3));
    }
    EXPECT_FALSE(std::filesystem::exists(slots.path(1).string() + ".tmp"));
}

TEST_F(SaveSlotsTest, SavingOverASlotAsksFirstAndAnEmptySlotSaysSo) {
    SaveSlots slots(dir, game.hooks());
    std::string message;
    EXPECT_EQ(slots.defaultName(), "Disc 1 \u2013 MODES2");
    EXPECT_FALSE(slots.load(4, message));
    EXPECT_EQ(message, "Slot 4 is empty");
    ASSERT_EQ(slots.save(4, "Before the bridge", false, {}, message), SaveSlots::SaveResult::Saved);
    game.shot = "LATER.SHT";
    EXPECT_EQ(slots.save(4, "", false, {}, message), SaveSlots::SaveResult::AskFirst);
    EXPECT_EQ(message, "Slot 4 is in use: save over it?");
    EXPECT_EQ(slots.slot(4).save.shot, "MODES2.SHT");  // nothing written yet
    // F5 saves over it without asking, and keeps the name the player gave.
    ASSERT_TRUE(slots.quickSave(4, {}, message)) << message;
    EXPECT_EQ(slots.slot(4).save.shot, "LATER.SHT");
    EXPECT_EQ(slots.slot(4).save.name, "Before the bridge");
    EXPECT_TRUE(slots.slot(4).save.picture.empty());
    // Nothing to save before the game has a record.
    GameSaveHooks none = game.hooks();
    none.capture = [] { return std::optional<std::vector<std::uint8_t>>(); };
    SaveSlots early(dir, none);
    EXPECT_EQ(early.save(5, "", true, {}, message), SaveSlots::SaveResult::Failed);
    EXPECT_EQ(message, "nothing to save yet");
}

// The files F5 wrote before save files had a header: the game's record alone.
std::vector<std::uint8_t> versionOneFile(const char *shot, std::uint16_t disc) {
    std::vector<std::uint8_t> f = {'Q', 'V', 'X', 'Q', 'S', 'A', 'V', '1'};
    std::vector<std::uint8_t> name(kNameLen, 0);
    std::memcpy(name.data(), shot, std::strlen(shot));
    f.insert(f.end(), name.begin(), name.end());
    std::vector<std::uint8_t> path(kDataPathSize, 0);
    std::memcpy(path.data(), "D:\\TORVA1\\", 10);
    f.insert(f.end(), path.begin(), path.end());
    f.push_back(static_cast<std::uint8_t>(disc));
    f.push_back(0);
    f.push_back(0);  // stack pointer
    f.push_back(0);
    f.resize(f.size() + kStackDepth * kNameLen + kScoreEntries * (kIdentLen + kValueLen), 0);
    return f;
}

void writeFile(const std::filesystem::path &p, const std::vector<std::uint8_t> &bytes) {
    std::filesystem::create_directories(p.parent_path());
    testsupport::WriteBytes(p, bytes);
}

TEST_F(SaveSlotsTest, TodaysFilesLoadAsVersionOneThroughTheGamesOwnRecord) {
    HeadlessHost host;
    Machine machine(host);  // the game's record of a load asked for is kept on its machine
    setCurrentMachine(&machine);
    InstallQuickSave();
    writeFile(dir / "slot2.qvs", versionOneFile("MODES2.SHT", 0));
    GameSaveHooks hooks = gameSaveHooks();
    // No machine here, so no disc to look for the shot on: the record is read, not restored.
    hooks.check = nullptr;
    hooks.restore = [](std::span<const std::uint8_t>) { return true; };
    SaveSlots slots(dir, hooks);
    const SlotView &v = slots.slot(2);
    ASSERT_FALSE(v.empty);
    EXPECT_EQ(v.error, "");
    EXPECT_EQ(v.save.version, 1);
    EXPECT_EQ(v.save.shot, "MODES2.SHT");
    EXPECT_EQ(v.save.disc, 1);
    EXPECT_EQ(v.save.name, "Disc 1 \u2013 MODES2");
    EXPECT_TRUE(v.save.picture.empty());
    EXPECT_GT(v.save.time, 0);
    std::string message;
    EXPECT_TRUE(slots.load(2, message)) << message;
    setCurrentMachine(nullptr);
}

TEST_F(SaveSlotsTest, DamagedFilesAreRefusedWithAMessageAndNothingRestored) {
    SaveSlots writer(dir, game.hooks());
    std::string message;
    ASSERT_EQ(writer.save(1, "x", false, picture(7), message), SaveSlots::SaveResult::Saved);
    std::ifstream in(writer.path(1), std::ios::binary);
    const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    auto with = [&](auto change) {
        auto b = good;
        change(b);
        return b;
    };
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        const char *says;
    };
    const std::vector<std::uint8_t> v1 = versionOneFile("MODES2.SHT", 0);
    const std::vector<Case> cases = {
        {"empty", {}, "not a QVX save file"},
        {"magic only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8),
         "the save file is cut short"},
        {"cut in the body", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         "the save file is cut short"},
        {"a byte more", with([](auto &b) { b.push_back(0); }),
         "the save file has bytes after its end"},
        {"a changed byte", with([](auto &b) { b[b.size() / 2] ^= 0x40; }),
         "the save file is damaged (its checksum does not match)"},
        {"a newer version", with([](auto &b) { b[8] = 9; }),
         "the save was made by a newer QVX (version 9)"},
        {"a picture", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, "not a QVX save file"},
        {"another game's record", with([](auto &) {}), "does not hold a game of this movie"},
        {"a cut version-1 file", std::vector<std::uint8_t>(v1.begin(), v1.begin() + 100),
         "does not hold a game of this movie"},
    };
    InstallQuickSave();  // the real game's record, for the version-1 cases
    GameSaveHooks real = gameSaveHooks();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "slot3.qvs", c.bytes);
        bool restored = false;
        GameSaveHooks hooks = std::string(c.what).find("version-1") != std::string::npos ||
                                      std::string(c.what) == "another game's record"
                                  ? real
                                  : game.hooks();
        hooks.restore = [&](std::span<const std::uint8_t>) { return restored = true; };
        SaveSlots slots(dir, hooks);
        EXPECT_FALSE(slots.slot(3).empty);
        EXPECT_NE(slots.slot(3).error.find(c.says), std::string::npos) << slots.slot(3).error;
        EXPECT_FALSE(slots.load(3, message));
        EXPECT_EQ(message.rfind("Slot 3 cannot be loaded: ", 0), 0u) << message;
        EXPECT_FALSE(restored);
    }
}

}  // namespace

namespace {

using namespace vpc;

TEST_F(SaveSlotsTest, TheMenuAsksBeforeSavingOverASlotAndLoadingClosesIt) {
    SaveSlots slots(dir, game.hooks());
    Settings settings;
    Menu menu(slots, settings);
    menu.open();
    EXPECT_TRUE(menu.isOpen());
    menu.show(MenuPage::Save);
    EXPECT_EQ(menu.saveName(), "Disc 1 \u2013 MODES2");
    menu.saveName() = "My save";
    menu.saveTo(6);
    EXPECT_EQ(menu.message(), "Saved to slot 6");
    EXPECT_EQ(settings.quickSlot, 6);  // F5 and F9 follow the slot chosen last
    EXPECT_TRUE(menu.takeSettingsChange());
    menu.saveTo(6);
    ASSERT_EQ(menu.overwriteAsked(), 6);
    menu.back();  // "no": nothing written, the question gone, still on the page
    EXPECT_FALSE(menu.overwriteAsked());
    EXPECT_EQ(menu.page(), MenuPage::Save);
    game.shot = "LATER.SHT";
    menu.saveTo(6);
    menu.confirmOverwrite();
    EXPECT_EQ(slots.slot(6).save.shot, "LATER.SHT");

    menu.show(MenuPage::Load);
    menu.loadFrom(2);
    EXPECT_EQ(menu.message(), "Slot 2 is empty");
    EXPECT_TRUE(menu.isOpen());
    EXPECT_TRUE(game.restored.empty());
    menu.loadFrom(6);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(game.restored, (std::vector<std::string>{"REC LATER.SHT 1"}));

    menu.open(MenuPage::Keys);  // F1
    menu.back();
    EXPECT_EQ(menu.page(), MenuPage::Main);
    menu.back();
    EXPECT_FALSE(menu.isOpen());
}

}  // namespace

namespace {

using namespace vpc;

TEST_F(SaveSlotsTest, TwoGamesSideBySideKeepTheirOwnSlots) {
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    FakeGame demo, other;
    demo.name = "QVXDEMO TORVA";
    other.name = "DISC TORVA";
    other.shot = "START.SHT";
    std::string message;
    setGameSaveHooks(demo.hooks());
    ASSERT_TRUE(quickSave(3, message)) << message;
    const fs::path demoSlot = gameSaveDirectory() / "slot3.qvs";
    EXPECT_EQ(demoSlot, dir / "qvx/saves/QVXDEMO-TORVA/slot3.qvs");
    EXPECT_TRUE(fs::exists(demoSlot));

    // The other game sees none of it, and its own save leaves the demo's alone.
    setGameSaveHooks(other.hooks());
    EXPECT_FALSE(quickLoad(3, message));
    EXPECT_EQ(message, "Slot 3 is empty");
    ASSERT_TRUE(quickSave(3, message)) << message;
    setGameSaveHooks(demo.hooks());
    ASSERT_TRUE(quickLoad(3, message)) << message;
    EXPECT_EQ(demo.restored, (std::vector<std::string>{"REC MODES2.SHT 1"}));
    EXPECT_TRUE(other.restored.empty());

    // A save carried into the other game's folder is listed as another game's and not loaded.
    setGameSaveHooks(other.hooks());
    fs::copy_file(demoSlot, gameSaveDirectory() / "slot4.qvs");
    SaveSlots slots(gameSaveDirectory(), other.hooks());
    EXPECT_EQ(slots.slot(4).error, "it is a save of another game (QVXDEMO TORVA)");
    EXPECT_FALSE(slots.load(4, message));
    EXPECT_TRUE(other.restored.empty());
    ::unsetenv("XDG_DATA_HOME");
    setGameSaveHooks({});
}

TEST_F(SaveSlotsTest, TheQuickSlotIsApartFromTheNineAndNamedByDiscShotAndTime) {
    SaveSlots slots(dir, game.hooks());
    std::string message;
    ASSERT_EQ(slots.save(1, "Before the bridge", false, {}, message), SaveSlots::SaveResult::Saved);
    game.shot = "LAMP.SHT";
    game.disc = 2;
    ASSERT_TRUE(slots.quickSave(kQuickSlot, picture(9), message)) << message;
    EXPECT_EQ(message, "Saved to the quick slot");
    EXPECT_TRUE(fs::exists(dir / "quick.qvs"));
    const std::string name = slots.slot(kQuickSlot).save.name;
    EXPECT_EQ(name.rfind("Disc 2 \u2013 LAMP, ", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Disc 2 \u2013 LAMP, 14:03").size()) << name;
    // The named slot keeps its name and its shot.
    EXPECT_EQ(slots.slot(1).save.name, "Before the bridge");
    EXPECT_EQ(slots.slot(1).save.shot, "MODES2.SHT");
    ASSERT_TRUE(slots.load(kQuickSlot, message)) << message;
    EXPECT_EQ(message, "Loaded the quick slot");
    EXPECT_EQ(game.restored.back(), "REC LAMP.SHT 2");
    fs::remove(dir / "quick.qvs");
    EXPECT_FALSE(slots.load(kQuickSlot, message));
    EXPECT_EQ(message, "The quick slot is empty");
}

}  // namespace
