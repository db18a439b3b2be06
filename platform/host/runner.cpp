// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/runner.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_crt.h"
#include "platform/host/console_text.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/setup.h"
#include "platform/host/version.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"

namespace vpc {
namespace {
HostFactory g_desktop;

extern "C" void onQuitSignal(int sig) {
    noteQuitSignal();
    std::signal(sig, SIG_DFL);  // a second one ends the process at once
}

// SIGINT, SIGTERM and SIGHUP ask the program to end, as closing its window
// does, for as long as the run lasts.
class QuitSignals {
  public:
    QuitSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            previous_[i] = std::signal(kSignals[i], onQuitSignal);
    }
    ~QuitSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) std::signal(kSignals[i], previous_[i]);
    }
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

  private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<void (*)(int), 3> previous_{};
};
}  // namespace

void setDesktopHostFactory(HostFactory f) {
    g_desktop = std::move(f);
}

int runOnMachine(Machine &m, const std::vector<std::string> &args, const ProgramEntry &entry) {
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (auto &a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    Machine *previous = currentMachine();
    setCurrentMachine(&m);
    m.setQuitHandler(nullptr);  // the program sets its own
    int code = 0;
    clearFatalEnd();
    try {
        code = entry(static_cast<int>(copy.size()), argv.data());
    } catch (const ProgramExit &e) {
        code = e.code;
    }
    m.setQuitHandler(nullptr);
    // DOS closes the files of a program that ended, streams and handles.
    dosCloseAllStreams();
    if (Dos *d = m.findDevice<Dos>()) d->closeAllFiles();
    setCurrentMachine(previous);
    return code;
}

int runProgram(int argc, char **argv, const std::string &programName, const ProgramEntry &entry,
               bool namesMissingFile) {
    ParsedCommandLine cl = parseHostOptions(argc, argv);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), cl.error.c_str());
        return 2;
    }
    if (cl.options.help) {
        std::fputs(hostOptionsHelp(programName).c_str(), stdout);
        return 0;
    }
    if (cl.options.version) {
        std::printf("%s\n", versionLine(programName).c_str());
        return 0;
    }
    cl.options.program = programName;
    setHostOptions(cl.options);
    setStdoutConsole(consoleOutputFor(cl.options));

    std::unique_ptr<Host> host;
    if (!cl.options.headless && g_desktop) host = g_desktop(cl.options);
    if (!host && cl.options.window) {
        if (!g_desktop) std::fprintf(stderr, "qvx: no display (this build has no window)\n");
        return 2;  // the desktop host said why
    }
    if (!host) {
        auto headless = std::make_unique<HeadlessHost>(true);
        headless->stopWhenInputEnds(true);
        host = std::move(headless);
    }

    MachineProfile profile;
    if (!cl.options.machineFile.empty()) {
        std::string err;
        if (!loadMachineProfile(cl.options.machineFile, profile, err)) {
            std::fprintf(stderr, "%s: %s\n", programName.c_str(), err.c_str());
            return 2;
        }
    }
    Machine m(*host, profile);
    if (cl.options.maxTicks) m.setTimeLimit(ticksToNanos(*cl.options.maxTicks));
    setCurrentMachine(&m);
    // The desktop host may have added its settings to the run's options.
    if (std::string err; !setUpMachine(m, hostOptions(), err)) {
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), err.c_str());
        setCurrentMachine(nullptr);
        return 2;
    }
    const QuitSignals signals;
    int code = runOnMachine(m, cl.gameArgs, entry);
    if (code == 1 && namesMissingFile) {
        const std::string &missing = m.device<Dos>().lastMissingFile();
        if (!missing.empty())
            std::fprintf(stderr, "%s: ended with status 1: cannot find %s\n", programName.c_str(),
                         missing.c_str());
    }
    host->programEnded(m);
    setCurrentMachine(nullptr);
    if (cl.options.exitStatus) return fatalEnd() || code != 0 ? 1 : 0;
    return code;
}

}  // namespace vpc
