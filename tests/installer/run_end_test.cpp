// SPDX-License-Identifier: GPL-3.0-or-later
// How a headless run of the installer ends, as started from the command line:
// a quit request (the script's quit, a signal) ends it from any wait, the
// joystick calibration waiting for the stick's fire button included, through
// its own exit; with no input to come it stops with exit status 3.
#include <csignal>

#include "installer_fixture.h"
#include "platform/host/headless/script.h"

namespace installer_test {
namespace {

struct Ended {
    int code;
    std::string out, err;
};

// Runs the installer as the command line starts it, headless, with the script
// `text` (none when empty) on the drives in `root_`.
Ended runHeadless(const fs::path &root_, const std::string &text) {
    const fs::path script = root_ / "script.txt";
    std::ofstream(script) << text;
    std::vector<std::string> args = {"qvxinstall",
                                     "--headless",
                                     "--max-ticks=3000",
                                     "--drive=C:" + (root_ / "c").string(),
                                     "--drive=D:" + (root_ / "d").string(),
                                     "--start-dir=D:\\"};
    if (!text.empty()) args.push_back("--script=" + script.string());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = vpc::runProgram(static_cast<int>(args.size()), argv.data(), "qvxinstall",
                                     inst::InstallMain);
    Ended e{code, ::testing::internal::GetCapturedStdout(),
            ::testing::internal::GetCapturedStderr()};
    return e;
}

// Into the joystick calibration, the stick in the upper left and fired, then
// in the lower right without fire: the installer measures until fire.
const char kToLowerRight[] =
    "200 key Down\n+30 key Down\n+30 key Down\n+30 key Down\n+30 key Down\n+30 key Enter\n"
    "+30 key Enter\n+30 joy -100 -100\n+30 joy -100 -100 A\n+30 joy -100 -100\n"
    "+30 joy 100 100\n";

TEST_F(InstallerRun, AQuitRequestEndsItFromAnyWaitAndNoInputStopsIt) {
    vpc::registerScriptAction(
        "raise",
        [](const std::vector<std::string> &, std::string &) -> std::optional<vpc::ScriptAction> {
            return [](vpc::Machine &, std::int64_t) { std::raise(SIGTERM); };
        });
    struct Case {
        const char *what;
        std::string script;
        int code;
        std::string out;  // how standard output ends
        const char *err;  // what standard error holds
    } cases[] = {
        {"quit while calibrating", std::string(kToLowerRight) + "+120 quit\n", 0, kTerminated, ""},
        {"a signal while calibrating", std::string(kToLowerRight) + "+120 raise\n", 0, kTerminated,
         ""},
        {"no script", "", 3, "", "the program waited for input that no script gives"},
    };
    for (const Case &c : cases) {
        const Ended e = runHeadless(root_, c.script);
        EXPECT_EQ(e.code, c.code) << c.what << ": " << e.err;
        EXPECT_TRUE(e.out.ends_with(c.out)) << c.what << ": " << e.out;
        EXPECT_NE(e.err.find(c.err), std::string::npos) << c.what << ": " << e.err;
        EXPECT_EQ(e.err.find("--max-ticks"), std::string::npos) << c.what << ": " << e.err;
    }
}

// A run that stopped inside a wait leaves nothing behind: the next run in the
// same process starts as a freshly loaded program and takes its keys.
TEST_F(InstallerRun, ARunStoppedWaitingForInputLeavesTheNextOneClean) {
    for (const char *script : {"", "200 key Down\n+30 key Enter\n"}) {
        SCOPED_TRACE(*script ? "stopped in a menu" : "stopped at the start");
        ASSERT_EQ(runHeadless(root_, script).code, 3);
        EXPECT_EQ(run({"Esc"}), 0);
        EXPECT_TRUE(output_.ends_with(kTerminated))
            << "Esc in the main menu was not taken: " << output_;
        EXPECT_EQ(left_, 0u) << "keys left untyped";
    }
}

}  // namespace
}  // namespace installer_test
