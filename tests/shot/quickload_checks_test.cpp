// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a saved game checks the record against the running game before
// anything changes: its disc is one of the set, its data path stays on the
// data drive, its shot is on its disc. And the name a game's saves go by.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "player/shot/avenues.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/quicksave.h"
#include "player/shot/scores.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// A record as the player writes one: the shot, the data path, the disc index.
std::vector<std::uint8_t> record(const char *shot, const char *dataPath, std::uint16_t disc) {
    std::vector<std::uint8_t> r = {'Q', 'V', 'X', 'Q', 'S', 'A', 'V', '1'};
    auto field = [&](const char *text, std::size_t size) {
        std::vector<std::uint8_t> f(size, 0);
        std::memcpy(f.data(), text, std::min(std::strlen(text), size - 1));
        r.insert(r.end(), f.begin(), f.end());
    };
    field(shot, kNameLen);
    field(dataPath, kDataPathSize);
    r.push_back(static_cast<std::uint8_t>(disc));
    r.push_back(static_cast<std::uint8_t>(disc >> 8));
    r.push_back(0);  // stack pointer
    r.push_back(0);
    r.resize(r.size() + kStackDepth * kNameLen + kScoreEntries * (kIdentLen + kValueLen), 'x');
    return r;
}

class QuickLoadChecks : public ::testing::Test {
  protected:
    fs::path root = testsupport::FreshTestFolder("qvx-quickload");
    vpc::HeadlessHost host;
    vpc::Machine machine{host};
    void SetUp() override {
        vpc::setCurrentMachine(&machine);
        for (const char *f : {"d1/TORVA1/START.SHT", "d2/TORVA2/OTHER.SHT"}) {
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << "shot";
        }
        machine.device<vpc::Dos>().mount('D', {root / "d1", root / "d2"}, "QVXDEMO1");
        TheStartup().DataDrive = 'D';
        std::strcpy(TheStartup().DataPath, "TORVA1/");
        InstallQuickSave();
    }
    void TearDown() override {
        vpc::setCurrentMachine(nullptr);
        fs::remove_all(root);
    }
};

TEST_F(QuickLoadChecks, ARecordThatCannotBeUsedIsRefusedAndChangesNothing) {
    struct Case {
        const char *shot, *dataPath;
        std::uint16_t disc;
        const char *says;  // empty: it can be loaded
    };
    const Case cases[] = {
        {"START.SHT", "TORVA1/", 0, ""},
        {"OTHER.SHT", "TORVA2\\", 1, ""},  // on the disc not in the drive
        {"START.SHT", "TORVA1/", 2, "it needs disc 3, and the game has 2"},
        {"START.SHT", "..\\..\\etc\\", 0, "its data path ..\\..\\etc\\ leads out"},
        {"START.SHT", "C:\\TORVA1\\", 0, "leads out of the game's folders"},
        {"START.SHT", "TORVA1/LONGFOLDERNAME/", 0, "leads out of the game's folders"},
        {"MISSING.SHT", "TORVA1/", 0, "its shot MISSING.SHT is not on disc 1"},
        {"START.SHT", "TORVA1/", 1, "its shot START.SHT is not on disc 2"},
        {"..\\START.SHT", "TORVA1/", 0, "is not a file name"},
    };
    vpc::Dos &dos = machine.device<vpc::Dos>();
    std::strcpy(TheShotState().ScoreStore[0].value, "KEPT");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shot) + " " + c.dataPath + " " + std::to_string(c.disc));
        const auto r = record(c.shot, c.dataPath, c.disc);
        const std::string why = QuickCheck(r);
        if (*c.says == 0) {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_FALSE(QuickRestoreRequest(r));
        QuickLoadPoll();
        EXPECT_EQ(dos.currentDisc('D'), 0u);
        EXPECT_STREQ(TheStartup().DataPath, "TORVA1/");
        EXPECT_STREQ(TheShotState().ScoreStore[0].value, "KEPT");
    }
    // A shot gone by the time the load happens: the game stays as it was.
    ASSERT_TRUE(QuickRestoreRequest(record("OTHER.SHT", "TORVA2/", 1)));
    fs::remove(root / "d2/TORVA2/OTHER.SHT");
    QuickLoadPoll();
    EXPECT_EQ(dos.currentDisc('D'), 0u);
    EXPECT_STREQ(TheStartup().DataPath, "TORVA1/");
    EXPECT_STREQ(TheShotState().ScoreStore[0].value, "KEPT");
}

TEST_F(QuickLoadChecks, AGameIsNamedByItsLabelAndDataPathWithoutDiscNumbers) {
    vpc::Dos &dos = machine.device<vpc::Dos>();
    EXPECT_EQ(QuickGame(), "QVXDEMO TORVA");
    std::strcpy(TheStartup().DataPath, "TORVA2/");
    dos.changeDisc('D', 1);
    EXPECT_EQ(QuickGame(), "QVXDEMO TORVA");  // all the discs of one game
    dos.mount('D', {root / "d1"}, "DISC1");
    EXPECT_EQ(QuickGame(), "DISC TORVA");  // another movie
    EXPECT_EQ(vpc::saveFolderName(QuickGame()), "DISC-TORVA");
    EXPECT_EQ(vpc::saveFolderName("../E T/C"), "___E-T_C");  // never a path
}

}  // namespace
