#include "platform/machine/profile.h"

#include <gtest/gtest.h>

namespace vpc {
namespace {

TEST(MachineProfile, ReadsEveryKindOfValue) {
    MachineProfile p;
    std::string err;
    ASSERT_TRUE(
        parseMachineProfile("# a small machine\n"
                            "[memory]\n conventional = 512  ; KB\nresident=40\n"
                            "[XMS]\npresent = no\ntotal = 900\nversion = 2.00\n"
                            "[dos]\nversion = 5.00\r\n"
                            "display.combination = 0x07\n"
                            "[mpeg]\npresent = yes\n"
                            "[sound]\ncard = 0xE016\nirq = 7\n",
                            "small.ini", p, err))
        << err;
    EXPECT_EQ(p.conventionalKB, 512u);
    EXPECT_EQ(p.residentKB, 40u);
    EXPECT_FALSE(p.xmsPresent);
    EXPECT_EQ(p.xmsTotalKB, 900u);
    EXPECT_EQ(p.xmsVersion, 0x0200);
    EXPECT_EQ(p.dosMajor, 5);
    EXPECT_EQ(p.dosMinor, 0);
    EXPECT_EQ(p.displayCombination, 0x07);
    EXPECT_TRUE(p.mpegCard);
    EXPECT_EQ(p.soundCardId, 0xE016);
    EXPECT_EQ(p.soundCardIrq, 7);
    EXPECT_EQ(p.soundCardPort, 0x220);  // untouched keys keep their defaults
}

TEST(MachineProfile, JoystickFollowsTheHostUnlessTheProfileSays) {
    EXPECT_EQ(MachineProfile{}.joystick, JoystickSetting::FromHost);
    for (auto [text, want] :
         {std::pair{"yes", JoystickSetting::Present}, std::pair{"No", JoystickSetting::Absent},
          std::pair{"host", JoystickSetting::FromHost}}) {
        MachineProfile p;
        p.joystick = JoystickSetting::Absent;
        std::string err;
        ASSERT_TRUE(
            parseMachineProfile(std::string("[gameport]\njoystick = ") + text, "j.ini", p, err))
            << err;
        EXPECT_EQ(p.joystick, want) << text;
    }
}

TEST(MachineProfile, ErrorsNameTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"[memory]\nconventional = lots\n",
         "m.ini:2: 'conventional' expects KB from 64 to 640, got 'lots'"},
        {"[memory]\nconventional = 700\n",
         "m.ini:2: 'conventional' expects KB from 64 to 640, got '700'"},
        {"\n[xms]\nsize = 1\n",
         "m.ini:3: unknown key 'size' in [xms] (expected present, total, version, revision)"},
        {"[gpu]\n",
         "m.ini:1: unknown section [gpu] (expected memory, xms, dos, display, mpeg, sound, cpu, "
         "ems, cdrom or gameport)"},
        {"[gameport]\njoystick = maybe\n",
         "m.ini:2: 'joystick' expects host, yes or no, got 'maybe'"},
        {"total = 5\n", "m.ini:1: key 'total' outside a section (write [section] first)"},
        {"[xms]\npresent\n", "m.ini:2: expected key = value"},
        {"[xms]\npresent = maybe\n", "m.ini:2: 'present' expects yes or no, got 'maybe'"},
        {"[dos]\nversion = 6.2\n", "m.ini:2: 'version' expects a version such as 6.22, got '6.2'"},
        {"[memory]\nconventional = 64\nresident = 64\n",
         "m.ini: resident (64 KB) must be below conventional (64 KB)"},
    };
    for (const Case &c : cases) {
        MachineProfile p;
        std::string err;
        EXPECT_FALSE(parseMachineProfile(c.text, "m.ini", p, err)) << c.text;
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(p.conventionalKB, 640u);  // a bad file changes nothing
    }
}

}  // namespace
}  // namespace vpc
