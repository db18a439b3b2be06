// SPDX-License-Identifier: GPL-3.0-or-later
// qvx-play: from the game's discs (images or folders, in any order) to the
// game. Keeps one installation per game under
// $XDG_DATA_HOME/qvx/games/<name>/, which is drive C:. The first time (or
// with --reinstall) it runs the game's own installer from disc one; then it
// plays the installed game with the batch runner, the disc set in drive D:.
// The installation is never emptied: saves, scores and settings stay.
//
// The installer and the runner are started directly with their arguments,
// never through a shell; names read from discs only choose among the discs
// given and the folders inside the installation.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/host/data_dir.h"
#include "platform/host/disc_set.h"
#include "platform/host/game_library.h"
#include "platform/host/options.h"
#include "platform/host/version.h"
#ifdef QVX_HAVE_SDL
#include "platform/host/sdl/launcher.h"
#endif

extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr const char *kProgram = "qvx-play";

constexpr const char *kUsage =
    "Usage: qvx-play [OPTIONS] DISC...\n"
    "       qvx-play --list\n"
    "Installs and plays the game from its three discs, each an ISO 9660 image (.iso),\n"
    "a .bin/.cue pair (give the .cue) or a folder holding a copy of the disc, in any\n"
    "order. The installation is kept in $XDG_DATA_HOME/qvx/games/NAME/ (drive C:);\n"
    "the first time the game's own installer runs from disc one.\n"
    "Options:\n"
    "  --list                 list the installed games\n"
    "  --reinstall            run the installer again (saves and scores stay)\n"
    "  --install-script=FILE  scripted input for the installer (needed with --headless\n"
    "                         the first time)\n"
    "  --desktop              started from the desktop menu: with no discs the launcher\n"
    "                         opens, and every failure is shown in a message box too\n"
    "  --help, --version\n"
    "Other options (--headless, --fullscreen, --scale=..., --script=FILE, --max-ticks=N,\n"
    "--frame-hashes=FILE, ...) go to the player; see qvxrun --help.\n";

// Started from the desktop (the entry passes --desktop), standard error goes
// nowhere a person sees; there a failure is shown in a message box as well,
// unless a quit signal (the session ending, Ctrl+C) is why the run stops.
bool g_boxes = false;
volatile sig_atomic_t g_quitSignal = 0;

[[noreturn]] void fail(const std::string &line, int status = 2) {
    std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
#ifdef QVX_HAVE_SDL
    if (g_boxes && !g_quitSignal) vpc::showErrorBox("QVX", line);
#endif
    std::exit(status);
}

fs::path gamesFolder() {
    auto games = vpc::gamesFolder();
    if (!games) fail("neither XDG_DATA_HOME nor HOME is set: nowhere to install");
    return *games;
}

#ifdef QVX_HAVE_SDL
// The movies that come with the program, from its data: the showcase first,
// then the feature tour, each as its disc images (they carry its label) where
// the build made them, else as its folders.
[[maybe_unused]] std::vector<vpc::OfferedMovie> offeredMovies() {
    const fs::path data = vpc::dataDir();
    if (data.empty()) return {};
    auto discs = [](const std::vector<fs::path> &dirs, const std::string &label) {
        std::error_code ec;
        for (const fs::path &dir : dirs) {
            std::vector<fs::path> images, folders;
            for (int n = 1; n <= vpc::kGameDiscs; ++n) {
                const fs::path iso = dir / "iso" / (label + std::to_string(n) + ".iso");
                const fs::path folder = dir / ("disc" + std::to_string(n));
                if (fs::is_regular_file(iso, ec)) images.push_back(iso);
                if (fs::is_directory(folder, ec)) folders.push_back(folder);
            }
            if (images.size() == vpc::kGameDiscs) return images;
            if (folders.size() == vpc::kGameDiscs) return folders;
        }
        return std::vector<fs::path>();
    };
    std::vector<vpc::OfferedMovie> movies;
    // The build keeps the showcase in showcase/, an installed tree in demo/showcase/.
    if (auto d = discs({data / "demo" / "showcase", data / "showcase"}, "QVXSHOW"); !d.empty())
        movies.push_back(
            {"The showcase", "A short interactive story made by this project, on three discs.", d});
    if (auto d = discs({data / "demo"}, "QVXDEMO"); !d.empty())
        movies.push_back({"The feature tour", "Every feature of the player, on three discs.", d});
    return movies;
}
#endif

fs::path programDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

// The installer while it runs, and the quit signal passed on to it.
volatile sig_atomic_t g_child = 0;

// SIGTERM, SIGINT or SIGHUP sent to qvx-play goes on to the program it waits
// for, which ends in its own orderly way. One the terminal sent to the whole
// process group (Ctrl+C, a hang-up) has reached that program already.
extern "C" void passOnSignal(int sig, siginfo_t *info, void *) {
    g_quitSignal = sig;
    if (g_child > 0 && info && info->si_code <= 0) ::kill(static_cast<pid_t>(g_child), sig);
}

void passOnQuitSignals() {
    struct sigaction sa {};
    sa.sa_sigaction = passOnSignal;
    sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: waitpid sees each signal
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Runs `argv` and waits for it to end, signals or not; its exit status (128
// + signal when killed).
int run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The quit signals wait until the child is known; it starts with none blocked.
    sigset_t quit, before;
    sigemptyset(&quit);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quit, sig);
    sigprocmask(SIG_BLOCK, &quit, &before);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &before);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (spawned == 0) g_child = pid;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (spawned != 0) fail("cannot start " + args[0], 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    g_child = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Locks the game's installation for this run, the play that follows included
// (the lock goes on through exec to the runner). A second run on the same
// game stops here.
void lockInstallation(const fs::path &c, const std::string &name) {
    const int fd = ::open(c.c_str(), O_RDONLY | O_DIRECTORY);  // kept open: it holds the lock
    if (fd < 0) fail(c.string() + ": " + std::strerror(errno), 1);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK)
        fail(name + " is being installed or played elsewhere (" + c.string() +
             " is in use); try again when that run has ended");
    fail(c.string() + ": cannot lock the installation: " + std::strerror(errno), 1);
}

int list() {
    const fs::path games = gamesFolder();
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(games, ec), end; !ec && it != end; it.increment(ec))
        if (std::error_code e2; it->is_directory(e2)) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    if (found.empty()) {
        std::printf("No game is installed yet (in %s).\n", games.c_str());
        return 0;
    }
    for (const fs::path &g : found) {
        auto dir = vpc::installedDirectory(g);
        std::printf("%-12s %s  (%s)\n", g.filename().c_str(),
                    dir ? ("installed in " + *dir).c_str() : "not installed", g.c_str());
    }
    return 0;
}

bool startsWith(const std::string &s, const char *p) {
    return s.rfind(p, 0) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<fs::path> paths;
    std::vector<std::string> hostArgs, installArgs;
    std::string installScript;
    bool reinstall = false, headless = false, listOnly = false, desktop = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("%s\n", vpc::versionLine(kProgram).c_str());
            return 0;
        } else if (a == "--desktop") {
            desktop = true;
        } else if (a == "--list") {
            listOnly = true;
        } else if (a == "--reinstall") {
            reinstall = true;
        } else if (startsWith(a, "--install-script=")) {
            installScript = a.substr(17);
        } else if (startsWith(a, "--drive=") || startsWith(a, "--start-dir=")) {
            fail(a.substr(0, a.find('=')) + " is set by " + kProgram + " itself");
        } else if (startsWith(a, "--")) {
            hostArgs.push_back(a);
            // The installer shares the window and machine with the game.
            if (a == "--headless" || a == "--fullscreen" || a == "--no-mouse" ||
                startsWith(a, "--scale=") || startsWith(a, "--machine="))
                installArgs.push_back(a);
            headless = headless || a == "--headless";
        } else {
            paths.emplace_back(a);
        }
    }
    if (listOnly) return list();
    g_boxes = desktop && !headless;
    if (!hostArgs.empty()) {
        // The runner takes these; a mistake is named here, not in its usage.
        std::vector<std::string> check = {kProgram};
        check.insert(check.end(), hostArgs.begin(), hostArgs.end());
        std::vector<char *> v;
        for (std::string &a : check) v.push_back(a.data());
        v.push_back(nullptr);
        const vpc::ParsedCommandLine parsed =
            vpc::parseHostOptions(static_cast<int>(v.size()) - 1, v.data());
        if (!parsed.error.empty()) fail(parsed.error + " (see qvx-play --help)");
    }
    if (paths.empty()) {
#ifdef QVX_HAVE_SDL
        // Started with no discs (from the desktop menu): the launcher chooses them.
        if (!headless) {
            vpc::LauncherSetup setup;
            setup.games = gamesFolder();
            setup.movies = offeredMovies();
            setup.check = [](const std::vector<fs::path> &p) {
                std::string why;
                return vpc::gatherDiscs(p, why) ? std::string() : why;
            };
            bool opened = false;
            auto choice = vpc::runLauncher(setup, opened);
            if (opened && !choice) return 0;
            if (choice) paths = choice->discs;
        }
#endif
        if (paths.empty()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    std::string error;
    auto set = vpc::gatherDiscs(paths, error);
    if (!set) fail(error);
    std::string discs = "--drive=D:";
    for (std::size_t i = 0; i < set->discs.size(); ++i) {
        std::error_code ec;
        fs::path p = fs::absolute(set->discs[i].path, ec);
        if (p.string().find(',') != std::string::npos)
            fail(p.string() + ": a disc's path cannot hold a comma");
        discs += (i ? "," : "") + p.string();
    }
    // Folders get the set's label; images keep their own, unless it is blank.
    discs += "@" + set->name;
    std::vector<std::string> blank;
    bool allBlank = true;
    for (const vpc::GameDisc &d : set->discs) {
        if (d.image && d.label.empty()) blank.push_back(d.path.string());
        allBlank = allBlank && d.label.empty();
    }
    if (!blank.empty()) {
        std::string which = allBlank ? "the set" : blank.front();
        for (std::size_t i = 1; !allBlank && i < blank.size(); ++i) which += ", " + blank[i];
        std::printf(
            "%s: %s %s no volume label; drive D: is labelled %s (the installation's name)\n",
            kProgram, which.c_str(), allBlank || blank.size() == 1 ? "has" : "have",
            set->name.c_str());
    }

    const fs::path bin = programDir();
    const fs::path installer = bin / "qvxinstall", runner = bin / "qvxrun";
    for (const fs::path &p : {installer, runner})
        if (::access(p.c_str(), X_OK) != 0) fail(p.string() + " is missing", 1);

    const fs::path c = gamesFolder() / set->name;
    if (c.string().find(',') != std::string::npos)
        fail(c.string() + ": the installation's path cannot hold a comma", 1);
    const std::string cDrive = "--drive=C:" + c.string() + "@" + set->name;

    auto dir = vpc::installedDirectory(c);
    if ((!dir || reinstall) && headless && installScript.empty())
        fail("installing needs the window, or --install-script=FILE with --headless");
    std::error_code ec;
    fs::create_directories(c, ec);
    if (ec) fail(c.string() + ": " + ec.message(), 1);
    lockInstallation(c, set->name);
    dir = vpc::installedDirectory(c);  // as the run that held the lock left it
    // Where the discs were found, for the launcher's next start.
    {
        std::vector<fs::path> where;
        for (const vpc::GameDisc &d : set->discs) where.push_back(fs::absolute(d.path, ec));
        std::string why;
        if (!vpc::rememberDiscs(c, where, why))
            std::fprintf(stderr, "%s: %s (the launcher will ask for the discs)\n", kProgram,
                         why.c_str());
        // The title screen of the first start, for the launcher's list.
        if (!fs::exists(c / vpc::kTitlePictureFile, ec))
            hostArgs.push_back("--title-picture=" + (c / vpc::kTitlePictureFile).string());
    }

    if (!dir || reinstall) {
        std::printf("%s: installing %s from disc one (drive C: is %s)\n", kProgram,
                    set->name.c_str(), c.c_str());
        std::fflush(stdout);
        // The game follows at once: the installer's last screen ("type DISK1
        // to play") does not wait for a key.
        std::vector<std::string> args = {installer.string(), cDrive, discs, "--start-dir=D:\\",
                                         "--exit-on-end"};
        if (!installScript.empty()) {
            args.push_back("--script=" + installScript);
            if (headless) args.push_back("--max-ticks=3600");
        }
        args.insert(args.end(), installArgs.begin(), installArgs.end());
        passOnQuitSignals();
        int status = run(args);
        if (g_quitSignal)
            fail("the installation was stopped (signal " + std::to_string(g_quitSignal) +
                     "); the next run installs again",
                 1);
        if (status != 0)
            fail("the installation did not finish (the installer's status " +
                     std::to_string(status) + ")",
                 1);
        dir = vpc::installedDirectory(c);
        if (!dir) fail("the installer ended without installing the game", 1);
    }

    std::vector<std::string> args = {runner.string(), cDrive, discs, "--start-dir=" + *dir};
    args.insert(args.end(), hostArgs.begin(), hostArgs.end());
    args.push_back("DISK1");
    std::vector<char *> v;
    for (std::string &a : args) v.push_back(a.data());
    v.push_back(nullptr);
    std::fflush(stdout);
    ::execv(v[0], v.data());
    fail("cannot start " + runner.string(), 1);
}
