// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/headless/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/gameport.h"
#include "machine_fixture.h"
#include "platform/host/setup.h"
#include "platform/input/bios_keyboard.h"
#include "platform/input/game_port.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/machine/exit.h"
#include "player/events/events.h"
#include "player/events/private/events_state.h"
#include "support/scratch.h"

namespace {

using namespace vpc;

TEST(ScriptParse, TicksCommentsAndRelativeTimes) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(
        parseInputScript("# start\n"
                         "10 key Enter   # select\n"
                         "\n"
                         "+5 down Ctrl+Esc\r\n"
                         "  +0 up Ctrl+Esc\n"
                         "100 hold GreyLeft 30\n"
                         "+20 move 10 20\n"
                         "+1 click 5 6 both\n"
                         "+1 press middle\n"
                         "+1 release middle\n"
                         "200 joy -100 100 A B\n"
                         "200 joy off\n"
                         "201 screenshot out.png\n"
                         "300 quit",
                         "s.txt", steps, error))
        << error;
    std::vector<std::pair<std::int64_t, std::string>> got;
    for (auto &s : steps) got.emplace_back(s.tick, s.action);
    EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, std::string>>{{10, "key"},
                                                                      {15, "down"},
                                                                      {15, "up"},
                                                                      {100, "hold"},
                                                                      {120, "move"},
                                                                      {121, "click"},
                                                                      {122, "press"},
                                                                      {123, "release"},
                                                                      {200, "joy"},
                                                                      {200, "joy"},
                                                                      {201, "screenshot"},
                                                                      {300, "quit"}}));
    EXPECT_EQ(steps[3].line, 6);
}

TEST(ScriptParse, BadLinesNameTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"x key Enter", "s.txt:1: expected a tick or +N at the start of the line, got 'x'"},
        {"# c\n10", "s.txt:2: expected an action after the tick"},
        {"10 jump", "s.txt:1: expected an action ("},
        {"10 key Fnord", "s.txt:1: expected a key name"},
        {"10 key", "s.txt:1: expected a key name"},
        {"10 key Ctrl+", "s.txt:1: expected a key name"},
        {"10 hold A", "s.txt:1: expected a key and a number of ticks"},
        {"10 hold A 0", "s.txt:1: expected a key and a number of ticks"},
        {"10 move 1", "s.txt:1: expected a mouse position X Y"},
        {"10 click 1 2 up", "s.txt:1: expected X Y and optionally left, right or both"},
        {"10 press both", "s.txt:1: expected left, right or middle"},
        {"10 joy 101 0", "s.txt:1: expected X Y from -100 to 100"},
        {"10 joy 0 0 C", "s.txt:1: expected X Y from -100 to 100"},
        {"10 joy 0 0 A A", "s.txt:1: expected X Y from -100 to 100"},
        {"10 screenshot", "s.txt:1: expected one file name"},
        {"10 quit now", "s.txt:1: expected nothing after quit"},
        {"20 quit\n10 quit", "s.txt:2: expected a tick not before the previous line's (20)"},
        {"+-3 quit", "s.txt:1: expected a tick or +N"},
        {"99999999999999999999 quit", "s.txt:1: expected a tick or +N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(parseInputScript(c.text, "s.txt", steps, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(parseInputScript("10 key Fnord", "s.txt", steps, error));
    EXPECT_NE(error.find("after 'key', got 'Fnord'"), std::string::npos) << error;
}

TEST(ScriptParse, TheDocumentedExampleParses) {
    std::ifstream doc(std::string(QVX_SOURCE_DIR) + "/docs/input-script.md");
    ASSERT_TRUE(doc);
    std::string line, example;
    bool inExample = false, seenHeading = false;
    while (std::getline(doc, line)) {
        if (line == "## Example") seenHeading = true;
        if (seenHeading && line.rfind("```", 0) == 0) {
            if (inExample) break;
            inExample = true;
            continue;
        }
        if (inExample) example += line + "\n";
    }
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(parseInputScript(example, "input-script.md", steps, error)) << error;
    EXPECT_GT(steps.size(), 10u);
}

TEST(ScriptParse, ModulesCanAddActions) {
    int ran = 0;
    registerScriptAction("disc",
                         [&ran](const std::vector<std::string> &args,
                                std::string &expected) -> std::optional<ScriptAction> {
                             if (args.size() != 1) {
                                 expected = "a disc number";
                                 return std::nullopt;
                             }
                             return [&ran](Machine &, std::int64_t) { ++ran; };
                         });
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(parseInputScript("5 disc", "s.txt", steps, error));
    EXPECT_EQ(error, "s.txt:1: expected a disc number after 'disc', got nothing");
    ASSERT_TRUE(parseInputScript("5 disc 2", "s.txt", steps, error));
    HeadlessHost host;
    Machine m(host);
    setCurrentMachine(&m);
    scheduleInputScript(m, std::move(steps));
    m.advance(ticksToNanos(6));
    EXPECT_EQ(ran, 1);
    setCurrentMachine(nullptr);
}

class ScriptRun : public MachineTest {
  protected:
    std::string writeScript(const std::string &text) {
        // In a folder of the test's own: ctest runs the tests side by side.
        std::string path = (testsupport::FreshTestFolder("qvx-script") / "script.txt").string();
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(ScriptRun, SetUpMachineReadsTheScriptOrRefusesIt) {
    HostOptions o;
    o.scriptFile = writeScript("1 joy 20 -20 B\n2 move 7 8\n");
    std::string error;
    ASSERT_TRUE(setUpMachine(machine, o, error)) << error;
    machine.advance(ticksToNanos(3));
    EXPECT_TRUE(gamePort().connected());
    EXPECT_EQ(mouse().x(), 7);

    EXPECT_TRUE(mouse().installed());
    HostOptions noMouse;
    noMouse.mouse = false;
    ASSERT_TRUE(setUpMachine(machine, noMouse, error));
    EXPECT_FALSE(mouse().installed());

    o.scriptFile = writeScript("1 joy 20\n");
    EXPECT_FALSE(setUpMachine(machine, o, error));
    EXPECT_EQ(error.rfind(o.scriptFile + ":1: expected X Y", 0), 0u) << error;
    o.scriptFile = "/nonexistent/script.txt";
    EXPECT_FALSE(setUpMachine(machine, o, error));
    EXPECT_EQ(error, "cannot read the input script /nonexistent/script.txt");
}

TEST_F(ScriptRun, KeyAndHoldReleaseOnTime) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parseInputScript("10 key A\n20 hold Ctrl+B 5\n", "s", steps, error));
    scheduleInputScript(machine, std::move(steps));
    ScanKey a = *scanKeyByName("A"), b = *scanKeyByName("B");
    auto at = [&](std::int64_t tick) { machine.advance(ticksToNanos(tick) - machine.now()); };
    at(10);
    EXPECT_TRUE(keyboard().isDown(a));
    at(12);
    EXPECT_FALSE(keyboard().isDown(a));
    at(24);
    EXPECT_TRUE(keyboard().isDown(b));
    EXPECT_TRUE(keyboard().isDown(scan::kCtrl));
    at(25);
    EXPECT_FALSE(keyboard().isDown(b));
    EXPECT_FALSE(keyboard().isDown(scan::kCtrl));
}

// Every key of a US keyboard has a name; `type` types a text through them,
// with Shift where a character needs it, as the BIOS then reads it.
TEST_F(ScriptRun, PunctuationKeysAndTypeReachTheBiosAsCharacters) {
    struct Named {
        const char *name;
        std::uint8_t code;
        bool extended;
    };
    for (const Named &k :
         {Named{"Semicolon", 0x27, false}, Named{"Backslash", 0x2B, false},
          Named{"Slash", 0x35, false}, Named{"Minus", 0x0C, false}, Named{"Equals", 0x0D, false},
          Named{"Comma", 0x33, false}, Named{"Period", 0x34, false}, Named{"Quote", 0x28, false},
          Named{"Backquote", 0x29, false}, Named{"LBracket", 0x1A, false},
          Named{"RBracket", 0x1B, false}, Named{"Kp0", 0x52, false}, Named{"Kp9", 0x49, false},
          Named{"KpStar", 0x37, false}, Named{"KpSlash", 0x35, true}}) {
        auto key = scanKeyByName(k.name);
        ASSERT_TRUE(key) << k.name;
        EXPECT_EQ(key->code, k.code) << k.name;
        EXPECT_EQ(key->extended, k.extended) << k.name;
    }
    const std::string text = "C:\\OTHER a;b'[]=-,./`~|\"{}_+<>?!@$%^&*() 09";
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parseInputScript("5 type " + text + "\n", "s", steps, error)) << error;
    scheduleInputScript(machine, std::move(steps));
    std::string typed;
    for (std::size_t t = 0; t < 10 + 2 * text.size(); ++t) {
        machine.advance(ticksToNanos(1));
        while (auto k = biosPeekKey()) {
            typed += static_cast<char>(*k & 0xFF);
            biosReadKey();
        }
    }
    EXPECT_EQ(typed, text);
    EXPECT_FALSE(parseInputScript("1 type\n", "s", steps, error));
    EXPECT_FALSE(parseInputScript("1 type caf\xe9\n", "s", steps, error));
}

// `wait shot NAME` holds the script until the program publishes that shot;
// the time spent waiting moves every later line, absolute or relative.
TEST_F(ScriptRun, WaitHoldsTheRestUntilTheShotIsUp) {
    setScriptState("shot", "");
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(
        parseInputScript("5 key A\n10 wait shot lamp.sht\n+5 key B\n40 key C\n", "s", steps, error))
        << error;
    scheduleInputScript(machine, std::move(steps));
    ScanKey a = *scanKeyByName("A"), b = *scanKeyByName("B"), c = *scanKeyByName("C");
    auto at = [&](std::int64_t tick) { machine.advance(ticksToNanos(tick) - machine.now()); };
    at(5);
    EXPECT_TRUE(keyboard().isDown(a));  // before the wait: on its tick
    setScriptState("shot", "WHEEL.SHT");
    at(40);
    EXPECT_FALSE(keyboard().isDown(b));
    EXPECT_FALSE(keyboard().isDown(c));
    setScriptState("shot", "LAMP.SHT");  // seen at tick 41: 31 ticks late
    at(45);
    EXPECT_FALSE(keyboard().isDown(b));
    at(46);
    EXPECT_TRUE(keyboard().isDown(b));
    at(70);
    EXPECT_FALSE(keyboard().isDown(c));
    at(71);
    EXPECT_TRUE(keyboard().isDown(c));
    setScriptState("shot", "");

    EXPECT_FALSE(parseInputScript("1 wait shot", "s", steps, error));
    EXPECT_EQ(error,
              "s:1: expected what to wait for and its value (shot NAME.SHT) after 'wait', "
              "got 'shot'");
}

// A whole scripted run of the event system: every event, its tick and
// position, recorded; two runs must agree.
std::vector<std::string> scriptedRun(const std::string &path) {
    HeadlessHost host;
    Machine m(host);
    setCurrentMachine(&m);
    HostOptions o;
    o.scriptFile = path;
    std::string error;
    EXPECT_TRUE(setUpMachine(m, o, error)) << error;
    InitEvents();
    TIM_Init();
    SetCounter(3, 7, 3);
    SetGamePad(100, 500, 100, 500);
    CalibrateGamePad();
    TheEvents().Joypad = 2;
    std::vector<std::string> log;
    int exitCode = -1;
    try {
        while (TheEvents().TimerTick < 200) {
            SysEvent e{};
            while (GetNextEvent(&e, 0xFFFF)) {
                char line[96];
                std::snprintf(line, sizeof line, "%u %u %04x %02x %d,%d", e.EvtWhen, e.EvtCode,
                              e.EvtMessage, e.EvtMods, e.EvtWhereX, e.EvtWhereY);
                log.push_back(line);
            }
            m.idle();
        }
    } catch (const ProgramExit &e) {
        exitCode = e.code;  // the quit request ends the program at its next wait
    }
    EXPECT_TRUE(m.quitRequested());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(TheEvents().TimerTick, 150u);
    TheEvents().Joypad = 0;
    TIM_UnInit();
    KillEvents();
    setCurrentMachine(nullptr);
    return log;
}

TEST_F(ScriptRun, AScriptedRunGivesTheSameEventsEveryTime) {
    std::string path = writeScript(
        "0 joy 0 0\n"
        "5 move 100 50\n"
        "+3 click 120 60 both\n"
        "+10 hold Right 40\n"
        "+5 down LShift\n"
        "+1 key GreyUp\n"
        "+1 up LShift\n"
        "80 joy 100 100\n"
        "+20 joy off\n"
        "150 quit\n");
    std::vector<std::string> first = scriptedRun(path);
    std::vector<std::string> second = scriptedRun(path);
    EXPECT_EQ(first, second);
    ASSERT_GT(first.size(), 20u);
    // The start of the run, as the devices delivered it.
    auto has = [&](const char *line) {
        return std::find(first.begin(), first.end(), line) != first.end();
    };
    EXPECT_EQ(first[0], "7 7 0003 00 100,50");  // the counter, after the move
    EXPECT_EQ(first[1], "8 1 0003 03 120,60");  // both buttons in one press
    EXPECT_EQ(first[2], "10 2 0003 00 120,60");
    // Right goes down; Shift and then GreyUp take the repeat over, so Right
    // never repeats. GreyUp comes without Shift: the keyboard's own fake
    // Shift release around a grey cursor key.
    EXPECT_TRUE(has("18 3 4d00 00 120,60"));
    EXPECT_TRUE(has("24 3 4800 00 120,60"));
    EXPECT_FALSE(has("33 5 4d00 00 120,60"));
    EXPECT_TRUE(has("84 3 4d00 00 120,60"));   // the stick, held right
    EXPECT_TRUE(has("150 3 0100 10 120,60"));  // quit: Ctrl+Esc
}

}  // namespace
