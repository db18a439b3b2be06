// SPDX-License-Identifier: GPL-3.0-or-later
// Starting qvxinstall from the host: the drive it starts in and the line it
// prints when a file it needs is missing.
#include <unistd.h>

#include "installer_fixture.h"

namespace installer_test {
namespace {

// runProgram as a shell would start it in `folder`; returns the status and
// leaves standard error in `err`.
int StartIn(const fs::path &folder, std::vector<std::string> args, std::string &err) {
    const fs::path back = fs::current_path();
    fs::current_path(folder);
    args.insert(args.begin(), "qvxinstall");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int code = vpc::runProgram(static_cast<int>(args.size()), argv.data(), "qvxinstall",
                                     inst::InstallMain, true);
    err = ::testing::internal::GetCapturedStderr();
    fs::current_path(back);
    return code;
}

TEST_F(InstallerRun, StartsInTheDriveOfTheCurrentFolder) {
    put("esc.txt", "300 key Esc\n+60 key Esc\n+60 key Esc\n");
    const std::string script = "--script=" + (root_ / "esc.txt").string();
    const std::string c = "--drive=C:" + (root_ / "c").string();
    struct Case {
        const char *what;
        fs::path folder;
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    for (const Case &k : {
             Case{"in the disc's folder",
                  root_ / "d",
                  {"--headless", c, "--drive=D:.", script},
                  0,
                  ""},
             Case{"in a folder of the disc",
                  root_ / "d" / "TORVA1",
                  {"--headless", c, "--drive=D:..", script},
                  1,
                  "qvxinstall: ended with status 1: cannot find D:\\TORVA1\\VOKSTEL.RAW\n"},
             Case{"elsewhere",
                  root_,
                  {"--headless", c, "--drive=D:d", script},
                  1,
                  "qvxinstall: ended with status 1: cannot find C:\\VOKSTEL.RAW\n"},
             Case{"given a start",
                  root_,
                  {"--headless", c, "--drive=D:d", "--start-dir=D:\\", script},
                  0,
                  ""},
         }) {
        std::string err;
        EXPECT_EQ(StartIn(k.folder, k.args, err), k.code) << k.what;
        EXPECT_EQ(err, k.err) << k.what;
    }
}

}  // namespace
}  // namespace installer_test
