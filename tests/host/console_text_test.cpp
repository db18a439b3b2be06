// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS console on standard output: as text to a terminal, so that control
// bytes a program writes cannot drive it; exactly as written into a pipe.
#include "platform/host/console_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/options.h"
#include "platform/host/runner.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {

struct Case {
    std::string bytes, text;
};
const std::vector<Case> kCases = {
    {"plain text", "plain text"},
    {"\r\n\t\b", "\r\n\t\b"},
    {"\a", ""},
    {std::string(1, '\0'), " "},
    {"\x10", "\u25BA"},
    {"\x1B]0;PWNED\a\x1B[31m", "\u2190]0;PWNED\u2190[31m"},
    {"\x01\x1F\x7F", "\u263A\u25BC\u2302"},
    {"\x9B", "\u00A2"},  // the 8-bit CSI of some terminals is a cent sign in 437
    {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},
    {"\xFF", "\u00A0"},
};

TEST(ConsoleText, ControlBytesBecomeTheirGlyphs) {
    for (const Case &c : kCases) EXPECT_EQ(consoleAsText(c.bytes), c.text) << c.bytes;
}

// The program's bytes through the host to standard output, both ways.
TEST(ConsoleText, TextToATerminalRawIntoAPipe) {
    for (const char *mode : {"text", "raw"}) {
        SCOPED_TRACE(mode);
        std::string bytes, expected;
        for (const Case &c : kCases) {
            bytes += c.bytes;
            expected += std::string(mode) == "text" ? c.text : c.bytes;
        }
        std::vector<std::string> args = {"qvxplay", "--headless", std::string("--console=") + mode};
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        runProgram(static_cast<int>(args.size()), argv.data(), "qvxplay", [&](int, char **) {
            conWrite(bytes);
            return 0;
        });
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
    }
    setStdoutConsole(ConsoleOutput::Raw);
    setHostOptions({});
}

TEST(ConsoleText, TheOptionChoosesAndAPipeIsRaw) {
    HostOptions o;
    o.console = "text";
    EXPECT_EQ(consoleOutputFor(o), ConsoleOutput::Text);
    o.console = "raw";
    EXPECT_EQ(consoleOutputFor(o), ConsoleOutput::Raw);
    o.console.clear();
    // Under the test runner standard output is a pipe or a file.
    if (!::isatty(1)) {
        EXPECT_EQ(consoleOutputFor(o), ConsoleOutput::Raw);
    }
    char arg0[] = "qvxplay", bad[] = "--console=ansi";
    char *argv[] = {arg0, bad};
    EXPECT_EQ(parseHostOptions(2, argv).error, "--console expects raw or text, got 'ansi'");
}

}  // namespace
}  // namespace vpc
