// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>

#include "platform/xms/xms.h"
#include "player/events/events.h"
#include "player/events/private/events_state.h"
#include "player/graphics/private/graphics_state.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "startup_fixture.h"

namespace startup_test {
namespace {

// Marks where the sound and MIDI set-up report goes in an expected text; the
// lines there belong to the sound modules and are compared only when both are off.
constexpr const char *kSound = "{SOUND}";

void expectReport(const std::string &actual, const std::string &expected) {
    auto at = expected.find(kSound);
    if (at == std::string::npos) {
        EXPECT_EQ(actual, expected);
        return;
    }
    std::string pre = expected.substr(0, at),
                post = expected.substr(at + std::string(kSound).size());
    ASSERT_GE(actual.size(), pre.size() + post.size()) << actual;
    EXPECT_EQ(actual.substr(0, pre.size()), pre);
    EXPECT_EQ(actual.substr(actual.size() - post.size()), post);
}

const std::string kBanner432 = "\nQVX Playback Engine 4.32 17-Oct-94\n\n";
const std::string kBanner431 = "\nQVX Playback Engine 4.31 10-Oct-94\n\n";
const std::string kNoConfig = "\x10 No configuration file found - Using built-in defaults.\n";
const std::string kUsingConfig = "\x10 Using configuration file.\n";
const std::string kFreeMemory = "\x10 Free memory after loading: 590k\n";
const std::string kFull = "\x10 Processor: 486 DX - Full Digital Audio Support.\n";
const std::string kSoundOff = "\x10 Digital Audio Disabled.\n\x10 Midi Disabled.\n";
const std::string kXms16M =
    "\x10 XMS Driver 3.00\n  Largest Block : 16384 KBytes.\n  Total XMS Free: 16384 KBytes.\n";
const std::string kXms900 =
    "\x10 XMS Driver 3.00\n  Largest Block : 900 KBytes.\n  Total XMS Free: 900 KBytes.\n";
const std::string kCdOk = "\x10 CD-ROM Drive 'D:' Volume: TORVA1\n";
const std::string kEnd = "{MOUSE}Failed to find data files.\n";

struct Case {
    const char *name;
    int build;
    const char *config;  // null: no TORVA.CFG
    std::vector<std::string> args;
    std::function<void(vpc::MachineProfile &)> profile;
    std::string label;
    std::string expected;
};

TEST_F(PlayerRun, StartUpReport) {
    const std::string off = configText("486 DX", kDigitalOff, kMidiOff);
    const std::string sx386 = configText("386 SX", kDigitalOff, kMidiOff);
    auto none = [](vpc::MachineProfile &) {};
    auto xms900 = [](vpc::MachineProfile &p) { p.xmsTotalKB = 900; };
    const Case cases[] = {
        {"no configuration file",
         432,
         nullptr,
         {},
         none,
         "TORVA1",
         kBanner432 + kNoConfig + kFreeMemory + kFull + kSound + kXms16M + kCdOk + kEnd},
        {"386 SX",
         432,
         sx386.c_str(),
         {},
         none,
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory +
             "\x10 Processor: 386 SX - Reduced Digital Audio in effect.\n" + kSoundOff + kXms16M +
             kCdOk + kEnd},
        {"486 DX, digital and MIDI off",
         432,
         off.c_str(),
         {},
         none,
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms16M + kCdOk + kEnd},
        {"4.32, 900 KB XMS, -s consumes -x",
         432,
         off.c_str(),
         {"-s", "-x"},
         xms900,
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSound + kXms900 +
             "\x10 Aborting - 1000 KBytes XMS Required\n"},
        {"4.32, 900 KB XMS, no -x",
         432,
         off.c_str(),
         {},
         xms900,
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms900 +
             "\x10 Aborting - 1000 KBytes XMS Required\n"},
        {"4.32, 900 KB XMS, -x",
         432,
         off.c_str(),
         {"-x"},
         xms900,
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms900 + kCdOk + kEnd},
        {"4.31, 900 KB XMS",
         431,
         off.c_str(),
         {},
         xms900,
         "TORVA1",
         kBanner431 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms900 + kCdOk + kEnd},
        {"no XMS driver",
         432,
         off.c_str(),
         {},
         [](vpc::MachineProfile &p) { p.xmsPresent = false; },
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff +
             "\n\x10 Aborting - XMS Driver not found.\n"},
        {"CD-ROM without a volume label",
         432,
         off.c_str(),
         {},
         none,
         "",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms16M +
             "\x10 CD-ROM Drive 'D:' Not Found!\n"},
        {"CD-ROM drive not there",
         432,
         off.c_str(),
         {"-C", "q"},
         none,
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms16M +
             "\x10 CD-ROM Drive 'Q:' Not Found!\n"},
        {"-dd names the same drive",
         432,
         off.c_str(),
         {"-dd"},
         none,
         "TORVA1",
         kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms16M + kCdOk + kEnd},
        {"4.32 conventional memory shortfall",
         432,
         off.c_str(),
         {},
         [](vpc::MachineProfile &p) { p.conventionalKB = 300; },
         "TORVA1",
         kBanner432 + kUsingConfig + "\x10 Free memory after loading: 250k\n" +
             "  Aborting - 50k more conventional memory required!\n"},
        {"4.31 has no conventional memory requirement",
         431,
         off.c_str(),
         {},
         [](vpc::MachineProfile &p) { p.conventionalKB = 300; },
         "TORVA1",
         kBanner431 + kUsingConfig + "\x10 Free memory after loading: 250k\n" + kFull + kSoundOff +
             kXms16M + kCdOk + kEnd},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root_ / "c" / "TORVA.CFG");
        if (c.config) put("c/TORVA.CFG", c.config);
        vpc::MachineProfile p;
        c.profile(p);
        EXPECT_EQ(run(
                      c.args, c.build, p, [] {}, c.label),
                  0);
        std::string expected = c.expected;
        if (auto m = expected.find("{MOUSE}"); m != std::string::npos)
            expected.replace(m, 7,
                             (TheEvents().EquipFlg & 1) ? "\x10 Mouse found.\n"
                                                        : "\x10 Mouse (or Driver) not found.\n");
        expectReport(output_, expected);
    }
}

TEST_F(PlayerRun, UsageText) {
    EXPECT_EQ(run({"-?"}), 0);
    const std::string usage =
        "Quivex Playback Engine.\n\n"
        "QVXPLAY [-S file] [-C drive] [-d drive] [-P path]\n"
        "        [-a] [-m file] [-s n]\n"
        "\t-S file     \tOverride Start Shot ('START.SHT')\n"
        "\t-C drive    \tSelect CD-ROM Drive Letter\n"
        "\t-d drive    \tSelect Data Drive Letter\n"
        "\t-P path     \tSelect Data Path\n"
        "\t-m file     \tMap Files\n"
        "\t-x          \tDisable XMS Size Check\n"
        "\t-j          \tEnable Joypad/Gamepad Support\n"
        "\t-s          \tEnable DigitalAudio AutoDetect\n"
        "\t-c          \tSoundBlaster etc compatible\n";
    EXPECT_EQ(output_, kBanner432 + kNoConfig + usage);
}

TEST_F(PlayerRun, CommandLineSetsTheStartGlobals) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff, 0));
    std::string longName(80, 'N');
    run({"-SFIRST.SHT", "-P", "TORVA2/", "-c", "-a", "TORVA=TORVA3/", "plainword", "-m" + longName,
         "-r", "1", "-S"});
    EXPECT_STREQ(TheStartup().StartShot,
                 "FIRST.SHT");  // a trailing -S without value changes nothing
    EXPECT_STREQ(TheStartup().DataPath, "TORVA2/");
    EXPECT_EQ(TheStartup().SBCompatible, 1);
    EXPECT_EQ(std::string(TheStartup().MapFiles), longName.substr(0, 31));
    EXPECT_EQ(TheStartup().DataDrive, 'D');
    EXPECT_EQ(TheStartup().CDROMDrive, 'D');
    EXPECT_EQ(TheStartup().config.DigiEnable, 0);
    run({"-S", "OTHER.SHT", "-s", "-x"});
    EXPECT_STREQ(TheStartup().StartShot, "OTHER.SHT");
    EXPECT_EQ(TheStartup().DisableXMSSize, 0);
    EXPECT_EQ(TheStartup().config.DigiEnable, 1);
    EXPECT_EQ(TheStartup().config.DigiDetect, 1);
}

TEST_F(PlayerRun, NineReadFaultsAreRetriedTheTenthEndsTheProgram) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    run({}, 432, {}, [] { vpc::dos().injectReadFaults('C', 9); });
    EXPECT_NE(output_.find(kCdOk), std::string::npos) << output_;
    EXPECT_EQ(TheStartup().DOSErrorRetrys,
              0);  // the nine were retried; the first shot starts the count afresh

    run({}, 432, {}, [] { vpc::dos().injectReadFaults('C', 10); });
    EXPECT_EQ(output_, kBanner432 + kUsingConfig +
                           "A Critical Error occured:\nDrive 'C:' Error: Read Fault\n"
                           "You are advised to reboot your computer before continuing.\n");
}

TEST_F(PlayerRun, OtherCriticalErrorsPrintTheDriveLine) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    run({}, 432, {}, [this] { vpc::dos().mount('D', {root_ / "no-disc"}, "TORVA1"); });
    EXPECT_EQ(
        output_,
        kBanner432 + kUsingConfig + kFreeMemory + kFull + kSoundOff + kXms16M +
            "\x10 CD-ROM Drive 'D:' A Critical Error occured:\nDrive 'D:' Error: Drive Not Ready\n"
            "You are advised to reboot your computer before continuing.\n");
}

TEST_F(PlayerRun, CriticalErrorHandlerAnswers) {
    vpc::HeadlessHost host;
    vpc::Machine m(host);
    vpc::setCurrentMachine(&m);
    ResetGlobals();  // as a run starts: no view of an earlier case is up
    TheStartup().DOSErrorRetrys = 0;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(CritErrHndl(11, 3, 0, 0), 1);
    EXPECT_EQ(CritErrHndl(11, 3, 0, 0), 2);
    m.console().clearOutput();
    EXPECT_EQ(CritErrHndl(0x8000 | 4, 0x8000, 0, 0), 2);  // not a disk error: no drive line
    EXPECT_EQ(m.console().output(),
              "A Critical Error occured:\n\nYou are advised to reboot your computer before "
              "continuing.\n");
    m.console().clearOutput();
    CritErrHndl(0x20, 0, 0, 0);  // a code without a text
    EXPECT_EQ(m.console().output(),
              "A Critical Error occured:\nDrive 'A:' Error: Unknown Error\n"
              "You are advised to reboot your computer before continuing.\n");
    vpc::setCurrentMachine(nullptr);
}

TEST_F(PlayerRun, CloseDownFreesTheViewsXmsBlockAndPrints) {
    put("c/TORVA.CFG", configText("486 DX", kDigitalOff, kMidiOff));
    vpc::HeadlessHost host;
    vpc::Machine m(host);
    vpc::setCurrentMachine(&m);
    std::uint16_t h = 0;
    ASSERT_EQ(XMS_Alloc(64, &h), 1);
    ViewRec view{};
    view.XMSHandle = h;
    ViewPtr saved = TheGraphics().CurrentView;
    TheGraphics().CurrentView = &view;
    int code = vpc::runOnMachine(m, {"QVXPLAY"}, [](int, char **) -> int { CloseDown("Bye."); });
    TheGraphics().CurrentView = saved;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vpc::xms().handlesInUse(), 0);
    EXPECT_EQ(m.console().output(), "Bye.\n");
    vpc::setCurrentMachine(nullptr);
}

}  // namespace
}  // namespace startup_test
