// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/menu/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/host/options.h"
#include "platform/machine/text_file.h"
#include "support/scratch.h"

namespace {

using namespace vpc;

Settings changed() {
    Settings s;
    s.masterVolume = 80;
    s.musicVolume = 0;
    s.effectsVolume = 55;
    s.mute = true;
    s.synth = MusicSynth::GeneralMidi;
    s.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    s.scaling = Scaling::Integer;
    s.aspectCorrection = false;
    s.fullscreen = false;
    s.pauseOnFocusLoss = false;
    s.messages = false;
    s.windowWidth = 1280;
    s.windowHeight = 800;
    s.quickSlot = 7;
    std::string error;
    EXPECT_TRUE(s.keys.bind("K", "KpPlus", error));
    EXPECT_TRUE(s.keys.bind("padx", "Kp5", error));  // names in any case
    EXPECT_TRUE(s.keys.bind("F11", "QuickSave", error));
    return s;
}

void expectSame(const Settings &a, const Settings &b) {
    EXPECT_EQ(formatSettings(a), formatSettings(b));
    EXPECT_EQ(a.keys.bindings(), b.keys.bindings());
}

TEST(Settings, WrittenAndReadBackWithTheCommandLineOverridingThemForTheRun) {
    auto dir = testsupport::FreshTestFolder("qvx-settings");
    const auto path = dir / "qvx" / "qvx.ini";
    std::vector<std::string> warnings;
    expectSame(readSettings(path, warnings), Settings{});  // no file yet: the defaults
    EXPECT_TRUE(warnings.empty());

    const Settings s = changed();
    std::string error;
    ASSERT_TRUE(writeSettings(path, s, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    const Settings back = readSettings(path, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    expectSame(back, s);
    EXPECT_EQ(back.keys.target("K").key, scan::kKpPlus);
    EXPECT_EQ(back.soundFont, s.soundFont);

    // --fullscreen --scale=sharp --soundfont=... --no-pause-on-focus-loss win
    // for this run only.
    HostOptions o;
    o.fullscreen = true;
    o.scale = "sharp";
    o.soundFont = "/tmp/other.sf2";
    o.pauseOnFocusLoss = false;
    Settings pausing = back;
    pausing.pauseOnFocusLoss = true;
    EXPECT_FALSE(withCommandLine(pausing, o).pauseOnFocusLoss);
    EXPECT_TRUE(settingsToKeep(withCommandLine(pausing, o), pausing, o).pauseOnFocusLoss);
    const Settings run = withCommandLine(back, o);
    EXPECT_TRUE(run.fullscreen);
    EXPECT_EQ(run.scaling, Scaling::Sharp);
    EXPECT_EQ(run.soundFont, "/tmp/other.sf2");
    EXPECT_EQ(run.musicVolume, 0);  // what the command line leaves alone stays the file's
    EXPECT_EQ(run.keys.bindings(), back.keys.bindings());
    expectSame(withCommandLine(back, HostOptions{}), back);  // nothing given: the file's

    // Written back after a change in the menu: the run's own values stay out of the file,
    // unless the menu changed them.
    Settings menu = run;
    menu.mute = false;
    Settings kept = settingsToKeep(menu, back, o);
    EXPECT_FALSE(kept.mute);
    EXPECT_FALSE(kept.fullscreen);
    EXPECT_EQ(kept.scaling, Scaling::Integer);
    EXPECT_EQ(kept.soundFont, s.soundFont);
    menu.scaling = Scaling::Smooth;
    EXPECT_EQ(settingsToKeep(menu, back, o).scaling, Scaling::Smooth);

    // Options as the command line gives them.
    const char *argv[] = {"qvxplay", "--scale=integer", "--fullscreen", "--", "-P"};
    auto parsed = parseHostOptions(5, const_cast<char **>(argv));
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(withCommandLine(Settings{}, parsed.options).scaling, Scaling::Integer);
    EXPECT_EQ(withCommandLine(Settings{}, HostOptions{}).scaling, Scaling::Sharp);
}

TEST(Settings, LinesItCannotUseAreNamedAndLeaveTheirDefaults) {
    struct Case {
        const char *text;
        const char *warning;
    };
    for (const Case &c : {
             Case{"[sound]\nmusic = 101\n", "line 2: '101' is not a value music takes"},
             Case{"[sound]\nmute = maybe\n", "line 2: 'maybe' is not a value mute takes"},
             Case{"[window]\nsize = 100x100\n", "line 2: '100x100' is not a value size takes"},
             Case{"[window]\nscaling = blurry\n", "line 2: 'blurry' is not a value scaling"},
             Case{"\n[keys]\nNoSuchKey = Kp5\n", "line 3: no key or button is called 'nosuchkey'"},
             Case{"[keys]\nK = Jump\n", "line 2: 'Jump' is neither a PC key nor a host action"},
             Case{"[keys]\nK = GamePort\n", "only controller buttons can go to the game port"},
             Case{"master = 3\n", "line 1: entry outside a section"},
             Case{"[colour]\nred = 1\n", "line 1: unknown section [colour]"},
             Case{"[sound]\nloud\n", "line 2: expected name = value"},
             Case{"[sound\n", "line 1: a section name ends with ']'"},
         }) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> warnings;
        const Settings s = parseSettings(c.text, warnings);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        expectSame(s, Settings{});
    }
}

TEST(Settings, CommentsMayFollowAValue) {
    std::vector<std::string> warnings;
    const Settings s = parseSettings(
        "# the host\n[sound]\nmusic = 40   # per cent\nsoundfont = /fonts/a#b.sf2\n"
        "[keys]   # bindings\nK = KpPlus # no keypad\n",
        warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(s.musicVolume, 40);
    EXPECT_EQ(s.soundFont, "/fonts/a#b.sf2");
    EXPECT_EQ(s.keys.target("K").key, scan::kKpPlus);
}

TEST(Settings, SoundFontsAreTheSf2FilesOfTheFolder) {
    auto dir = testsupport::FreshTestFolder("qvx-sf2");
    for (const char *name : {"b.sf2", "a.SF2", "notes.txt"}) std::ofstream(dir / name) << "x";
    std::filesystem::create_directory(dir / "c.sf2");  // a folder, not a font
    const auto fonts = installedSoundFonts(dir);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].filename(), "a.SF2");
    EXPECT_EQ(fonts[1].filename(), "b.sf2");
    EXPECT_TRUE(installedSoundFonts(dir / "none").empty());
}

TEST(Settings, WhatIsNoSettingsFileIsRefusedOnceAndTheRunIsOnTheDefaults) {
    auto dir = testsupport::FreshTestFolder("qvx-settings-refused");
    struct Case {
        const char *name;
        std::function<void(const std::filesystem::path &)> make;
        const char *says;
    };
    const std::string longLine = "[sound]\nsoundfont = " + std::string(5000, 'x') + "\n";
    for (const Case &c : {
             Case{"folder", [](auto &p) { std::filesystem::create_directory(p); }, "is a folder"},
             Case{"fifo", [](auto &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                  "is not a regular file"},
             Case{"zero", [](auto &p) { std::filesystem::create_symlink("/dev/zero", p); },
                  "is not a regular file"},
             Case{"huge",
                  [](auto &p) {
                      std::ofstream(p) << "[sound]\n";
                      std::filesystem::resize_file(p, kMaxTextFileBytes + 10);
                  },
                  "is over 16 MB"},
             Case{"long", [&](auto &p) { std::ofstream(p) << longLine; }, ":2: a line over 4 KB"},
         }) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        c.make(path);
        std::vector<std::string> warnings;
        const SettingsFile f = loadSettingsFile(path, warnings);
        EXPECT_TRUE(f.refused);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(path.string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        expectSame(f.settings, Settings{});
    }
    // Writing over a folder names that, not a stray errno.
    std::string error;
    EXPECT_FALSE(writeSettingsText(dir / "folder", "x", error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(Settings, ARewriteChangesOnlyTheValuesThatChanged) {
    const std::string text =
        "# mine\n"
        "[sound]\n"
        "  Master = 80   # loud\n"
        "bogus = 1\n"
        "music = loud\n"
        "\n"
        "[extra]\n"
        "foo = bar\n"
        "[keys]\n"
        "K = KpPlus\n"
        "J = Kp5\n";
    std::vector<std::string> warnings;
    const Settings was = parseSettings(text, warnings);
    Settings now = was;
    now.masterVolume = 50;
    now.musicVolume = 30;  // refused before: the line takes the new value
    now.effectsVolume = 70;
    now.windowWidth = 800;
    now.windowHeight = 600;
    now.keys.reset("K");
    std::string error;
    ASSERT_TRUE(now.keys.bind("F11", "QuickSave", error));
    // The formatted defaults the file never had are added only where they changed.
    EXPECT_EQ(updateSettingsText(text, was, now),
              "# mine\n"
              "[sound]\n"
              "  Master = 50  # loud\n"
              "bogus = 1\n"
              "music = 30\n"
              "effects = 70\n"
              "\n"
              "[extra]\n"
              "foo = bar\n"
              "[keys]\n"
              "J = Kp5\n"
              "F11 = QuickSave\n"
              "\n"
              "[window]\n"
              "size = 800x600\n");
    EXPECT_EQ(updateSettingsText(text, was, was), text);
    EXPECT_EQ(updateSettingsText("", was, now), formatSettings(now));
}

TEST(Settings, AWriteGoesNeverThroughAPlantedLink) {
    auto dir = testsupport::FreshTestFolder("qvx-settings-link");
    std::ofstream(dir / "victim") << "keep";
    std::filesystem::create_symlink(dir / "victim", dir / "qvx.ini.tmp");
    std::string error;
    ASSERT_TRUE(writeSettingsText(dir / "qvx.ini", "[sound]\n", error)) << error;
    std::ifstream victim(dir / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "qvx.ini"));
    std::filesystem::remove_all(dir);
}

}  // namespace
