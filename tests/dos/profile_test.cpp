// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/headless/script.h"
#include "platform/host/options.h"
#include "support/scratch.h"

namespace vpc {
namespace {

// Checks how outside text becomes settings: profile text into a MachineProfile, command-line words
// into host options, and named files through the loaders for profiles and input scripts. The
// parsers report failure through an error string, and the tests compare its exact wording, so
// changing a message means changing it here too. Profile parsing fills an existing object, which
// lets the tests check what a key leaves alone as well as what it sets.
TEST(MachineProfile, ReadsEveryKindOfValue) {
    MachineProfile p;
    std::string err;
    // One text mixes the accepted spellings: comments after "#" and ";", blanks around the equals
    // sign or none, a section name in capitals, a CR LF line end, and both decimal and hexadecimal
    // numbers.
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
    // The XMS version is packed with the major number in the high byte, so 2.00 gives 0x0200,
    // whereas the DOS version is kept as two separate numbers.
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
        // Starting from Absent makes the "host" case meaningful: FromHost is the default, so a
        // parser that ignored the key would otherwise pass.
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
        // Values the virtual PC cannot be.
        {"xms.version = 99.99\n",
         "m.ini:1: 'version' expects an XMS version from 2.00 to 3.99 (such as 3.00), got "
         "'99.99'"},
        {"xms.version = 1.00\n",
         "m.ini:1: 'version' expects an XMS version from 2.00 to 3.99 (such as 3.00), got "
         "'1.00'"},
        {"sound.dma = 4\n",
         "m.ini:1: 'dma' expects a DMA channel from 0 to 7 but 4 (the cascade), got '4'"},
        {"[cdrom]\nfirst = Y\ndrives = 3\n", "m.ini: 3 CD-ROM drives from Y: run past Z:"},
    };
    for (const Case &c : cases) {
        MachineProfile p;
        std::string err;
        EXPECT_FALSE(parseMachineProfile(c.text, "m.ini", p, err)) << c.text;
        EXPECT_EQ(err, c.error);
        // 640 is the default. The case that sets conventional to 64 and then fails on resident
        // shows that values read before the error are dropped too.
        EXPECT_EQ(p.conventionalKB, 640u);  // a bad file changes nothing
    }
}

// An option's value follows an equals sign or comes as the next word; the
// game's own arguments start after the last option either way.
TEST(HostOptions, AValueAfterAnEqualsSignOrAsTheNextWord) {
    std::vector<std::string> args = {"qvxplay", "--max-ticks", "90", "--script=a.txt",
                                     "--drive", "D:disc",      "-P", "TORVA1/"};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    const ParsedCommandLine cl = parseHostOptions(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(cl.error, "");
    EXPECT_EQ(cl.options.maxTicks, 90);
    EXPECT_EQ(cl.options.scriptFile, "a.txt");
    ASSERT_EQ(cl.options.drives.size(), 1u);
    EXPECT_EQ(cl.options.drives[0].folders, std::vector<std::string>{"disc"});
    // "-P" is not a host option, so it and everything after it go to the game, with the program
    // name kept in front.
    EXPECT_EQ(cl.gameArgs, (std::vector<std::string>{"qvxplay", "-P", "TORVA1/"}));
    std::string last = "--script";
    // Here the option is the last word, so there is no next word to take as its value.
    char *alone[] = {args[0].data(), last.data()};
    EXPECT_EQ(parseHostOptions(2, alone).error,
              "--script needs a value (--script=... or --script ...)");
}

}  // namespace
}  // namespace vpc

namespace vpc {
namespace {

// Host files given as a profile or an input script are bounded: a folder, a
// device that never ends, a file over 16 MB or a line over 4 KB is refused
// with the file (and line) named.
TEST(HostTextFiles, FoldersEndlessDevicesAndLongLinesAreRefused) {
    const std::filesystem::path dir = testsupport::FreshTestFolder("qvx-text-files");
    const std::string longLine = (dir / "long.ini").string();
    std::ofstream(longLine) << "[memory]\n" << std::string(5000, ' ') << "\n";
    const std::string big = (dir / "big.txt").string();
    {
        std::ofstream out(big);
        const std::string line(1000, '#');
        // 17408 lines of 1001 bytes make 17425408 bytes, over the 16777216 of 16 MB, while each
        // line stays well below 4096 characters. Only the size limit can refuse this file. The
        // enclosing block closes the stream, so all of it is written before it is loaded.
        for (int i = 0; i < 17 * 1024; ++i) out << line << "\n";
    }
    struct Case {
        std::string path, error;
    } cases[] = {
        {dir.string(), dir.string() + ": is a folder, not the machine profile"},
        {"/dev/zero", "/dev/zero: the machine profile is over 16 MB"},
        {big, big + ": the machine profile is over 16 MB"},
        {longLine, longLine + ":2: a line over 4 KB (4096 characters)"},
        {(dir / "none.ini").string(),
         "cannot read the machine profile " + (dir / "none.ini").string()},
    };
    for (const Case &c : cases) {
        MachineProfile p;
        std::string err;
        EXPECT_FALSE(loadMachineProfile(c.path, p, err)) << c.path;
        EXPECT_EQ(err, c.error);
        std::vector<ScriptStep> steps;
        std::string scriptErr;
        EXPECT_FALSE(loadInputScript(c.path, steps, scriptErr)) << c.path;
        std::string want = c.error;
        // Both loaders word their errors alike except for what they call the file, so the expected
        // text is reused with those 19 characters replaced. The long-line error does not contain
        // them and stays as it is.
        if (auto at = want.find("the machine profile"); at != std::string::npos)
            want.replace(at, 19, "the input script");
        EXPECT_EQ(scriptErr, want);
    }
    std::filesystem::remove_all(dir);
}

TEST(HostOptions, AnEmptyValueIsRefused) {
    for (const char *opt : {"--record=", "--frame-hashes=", "--capture-frames=", "--soundfont=",
                            "--max-ticks=", "--scale="}) {
        char arg0[] = "qvxplay";
        std::string a = opt;
        char *argv[] = {arg0, a.data()};
        // The message names the option without its equals sign, so the last character is cut off:
        // "--scale=" is reported as "--scale".
        EXPECT_EQ(parseHostOptions(2, argv).error,
                  a.substr(0, a.size() - 1) + " needs a value, got an empty one");
    }
    char arg0[] = "qvxplay";
    std::string name = "--script", empty;
    // An empty next word is present but has no content, so it gets the message for an empty value
    // and not the one for a missing value.
    char *argv[] = {arg0, name.data(), empty.data()};
    EXPECT_EQ(parseHostOptions(3, argv).error, "--script needs a value, got an empty one");
}

TEST(HostOptions, AFlagTakesNoValue) {
    for (const char *flag : {"--headless=yes", "--help=1", "--fullscreen=no", "--no-mouse=x"}) {
        char arg0[] = "qvxplay";
        std::string a = flag;
        char *argv[] = {arg0, a.data()};
        const ParsedCommandLine cl = parseHostOptions(2, argv);
        const std::string name = a.substr(0, a.find('='));
        // The message gives the bare flag first and then the whole word as typed, such as "--help
        // takes no value, got '--help=1'".
        EXPECT_EQ(cl.error, name + " takes no value, got '" + a + "'");
    }
}

}  // namespace
}  // namespace vpc
