// SPDX-License-Identifier: GPL-3.0-or-later
// The page's program: the player, the installer and the batch runner in one
// module. The page calls main with the program's name first and its host
// options and arguments after, as on the command line:
//   qvxinstall --drive=C:... / qvxrun ... DISK1 / qvxplay ...
// and `qvx-play DISC...`, which does what the desktop's qvx-play does: puts
// the discs in order, installs the game the first time (the installer in the
// page) into the browser's storage, then plays it.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "installer/install_main.h"
#include "platform/host/command_runner.h"
#include "platform/host/disc_set.h"
#include "platform/host/runner.h"
#include "platform/host/web/web_host.h"
#include "player/startup/main.h"

namespace {

// clang-format off
EM_JS(void, qvxJsStarted, (const char *program), {
    if (Module.qvxPage) Module.qvxPage.started(UTF8ToString(program));
});
EM_JS(void, qvxJsEnded, (const char *program, int status), {
    if (Module.qvxPage) Module.qvxPage.ended(UTF8ToString(program), status);
});
// Writes the browser's storage (drive C:, the discs) out; resumes when done.
EM_ASYNC_JS(void, qvxJsPersist, (), {
    if (Module.qvxPage) await Module.qvxPage.persist();
});
// clang-format on

// Where the games are installed: one folder each, named by the discs' label,
// in the page's stored file system.
const std::filesystem::path kGames = "/store/games";

int runWith(const char *program, std::vector<std::string> args);

int playGame(int argc, char **argv) {
    constexpr const char *kProgram = "qvx-play";
    // --install-script=FILE: the installer's answers, as qvx-play takes them.
    std::string installScript;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("--install-script="))
            installScript = a.substr(17);
        else
            paths.emplace_back(a);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "%s: give the game's three discs\n", kProgram);
        return 2;
    }
    std::string error;
    auto set = vpc::gatherDiscs(paths, error);
    if (!set) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 2;
    }
    std::string discs = "--drive=D:";
    for (std::size_t i = 0; i < set->discs.size(); ++i) {
        const std::string p = set->discs[i].path.string();
        if (p.find(',') != std::string::npos) {
            std::fprintf(stderr, "%s: %s: a disc's path cannot hold a comma\n", kProgram,
                         p.c_str());
            return 2;
        }
        discs += (i ? "," : "") + p;
    }
    discs += "@" + set->name;
    const std::filesystem::path c = kGames / set->name;
    const std::string cDrive = "--drive=C:" + c.string() + "@" + set->name;
    auto dir = vpc::installedDirectory(c);
    if (!dir) {
        std::error_code ec;
        std::filesystem::create_directories(c, ec);
        std::printf("%s: installing %s from disc one\n", kProgram, set->name.c_str());
        std::fflush(stdout);
        std::vector<std::string> args = {cDrive, discs, "--start-dir=D:\\"};
        if (!installScript.empty()) args.push_back("--script=" + installScript);
        const int status = runWith("qvxinstall", args);
        qvxJsPersist();
        if (status != 0) {
            std::fprintf(stderr,
                         "%s: the installation did not finish (the installer's status %d)\n",
                         kProgram, status);
            return 1;
        }
        dir = vpc::installedDirectory(c);
        if (!dir) {
            std::fprintf(stderr, "%s: the installer ended without installing the game\n", kProgram);
            return 1;
        }
    }
    const int status = runWith("qvxrun", {cDrive, discs, "--start-dir=" + *dir, "DISK1"});
    qvxJsPersist();
    return status;
}

int run(const char *program, int argc, char **argv) {
    qvxJsStarted(program);
    if (std::strcmp(program, "qvxplay") == 0) return vpc::runProgram(argc, argv, program, QvxMain);
    if (std::strcmp(program, "qvxinstall") == 0)
        return vpc::runProgram(argc, argv, program, inst::InstallMain, true);
    if (std::strcmp(program, "qvxrun") == 0) {
        vpc::registerDiscScriptAction();
        return vpc::runProgram(argc, argv, program,
                               [](int n, char **v) { return vpc::BatchRunnerMain(n, v, QvxMain); });
    }
    if (std::strcmp(program, "qvx-play") == 0) return playGame(argc, argv);
    std::fprintf(stderr, "qvx: no program %s (qvx-play, qvxplay, qvxinstall or qvxrun)\n", program);
    return 2;
}

int runWith(const char *program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return run(program, static_cast<int>(args.size()), argv.data());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "qvx: name the program to run (qvx-play, qvxplay, qvxinstall or qvxrun)\n");
        return 2;
    }
    vpc::setDesktopHostFactory(vpc::WebHost::create);
    // The program sees its own name where a command line has it.
    const char *program = argv[1];
    const int status = run(program, argc - 1, argv + 1);
    std::fflush(stdout);
    std::fflush(stderr);
    qvxJsEnded(program, status);
    return status;
}
