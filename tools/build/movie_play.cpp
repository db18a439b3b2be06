// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool play: a built movie played as an installed game would be, without
// the installer: drive C: in a folder of its own with the FM banks, a
// configuration with FM music and digital sound and one batch file a disc,
// the discs on D:, and the batch runner started on DISK1.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/config.h"
#include "platform/dos/dos.h"
#include "platform/host/data_dir.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "tools/build/movie_build.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

// Turns a folder of built discs into a playable set-up and then hands the process over to the
// runner. PlayCommand reads the arguments, has FindDiscs map disc numbers to folders, takes drive
// C: from --work or DefaultWork, and fills it with the FM banks, the mark, the configuration from
// WriteConfig and the batch files. The order matters: the discs are checked before an old drive C:
// is emptied, so a wrong OUT_DIR leaves that folder as it was. On success PlayCommand does not
// return, because execv replaces the process.
const char kPlayUsage[] =
    "usage: qvxtool play OUT_DIR [--headless] [--script=FILE] [--work=DIR] [HOST OPTIONS]\n"
    "Plays the movie that qvxtool build made in OUT_DIR from disc one through the batch\n"
    "runner, changing discs as the movie asks. Drive C: is DIR (by default a folder of\n"
    "its own under $XDG_CACHE_HOME/qvx/play/), made afresh with the FM banks, TORVA.CFG\n"
    "(FM music, digital sound) and DISK1.BAT ... ; the discs are on D:. Other host\n"
    "options (--max-ticks=N, --disc-scripts=F1,F2,..., --build=4.31, ...) go to qvxrun.\n";

// The disc folders of `out` by disc number: `out` itself or a folder in it,
// holding a TORVAn folder.
std::map<int, fs::path> FindDiscs(const fs::path &out) {
    std::map<int, fs::path> discs;
    std::vector<fs::path> candidates{out};
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(out, ec))
        if (e.is_directory()) candidates.push_back(e.path());
    // Directory order is unspecified, so the subfolders are sorted to give the same result on each
    // run. `out` stays in front, outside the sorted range.
    std::sort(candidates.begin() + 1, candidates.end());
    for (const fs::path &folder : candidates)
        for (const auto &inner : fs::directory_iterator(folder, ec)) {
            std::string n = inner.path().filename().string();
            for (char &c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // The name must be TORVA and one digit from 1 to 9, in either case: torva2 is disc 2,
            // while TORVA0 and TORVA10 are passed over.
            if (inner.is_directory() && n.size() == 6 && n.rfind("TORVA", 0) == 0 && n[5] >= '1' &&
                n[5] <= '9')
                discs.emplace(n[5] - '0', folder);
        }
    return discs;
}

// Picks a cache folder that stays the same for the same movie, so that a later run finds and
// renews it. A relative XDG_CACHE_HOME is ignored, then HOME and last the temporary folder are
// tried.
fs::path DefaultWork(const fs::path &out) {
    const char *cache = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    if (cache && *cache && fs::path(cache).is_absolute())
        base = cache;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".cache";
    else
        base = fs::temp_directory_path();
    const fs::path abs = fs::absolute(out).lexically_normal();
    char tag[20];
    // The hash of the whole path, cut to 32 bits and thus eight hex digits, keeps movies apart
    // whose folders share a last name: /a/out and /b/out both start with "out-" but get different
    // tags.
    std::snprintf(tag, sizeof tag, "%08zx", std::hash<std::string>{}(abs.string()) & 0xFFFFFFFF);
    std::string name = abs.filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return base / "qvx" / "play" / (name + "-" + tag);
}

// TORVA.CFG as the installer writes it for a Sound Blaster 16 and FM music,
// through the same code and the DOS layer.
bool WriteConfig(const fs::path &c) {
    vpc::HeadlessHost host;
    vpc::Machine machine(host);
    vpc::setCurrentMachine(&machine);
    vpc::dos().mount('C', {c}, "");
    CfgSettings s{};
    s.processor = 486;
    std::snprintf(s.processorClass, sizeof s.processorClass, "486 DX");
    std::snprintf(s.videoAdapter, sizeof s.videoAdapter, "VGA_or_better");
    s.videoSpeed = 4096;
    // Must agree with the D: that PlayCommand gives the runner in its --drive option; drives count
    // from A: as 0.
    s.cdDrive = 3;  // D:
    s.cdSpeed = 32000;
    s.dosVersion = 5638;
    s.digiEnable = 1;
    std::snprintf(s.digiName, sizeof s.digiName, "SoundBlaster16");
    s.digiId = 0xE015;
    s.digiPort = 0x220;
    s.digiIrq = 5;
    s.digiDma = 1;
    s.midiKind = 1;
    std::snprintf(s.midiName, sizeof s.midiName, "FM");
    s.midiId = 0xA002;
    s.fmPort = 0x388;
    const bool ok = WriteInstallerConfig("C:\\TORVA.CFG", &s) == 0;
    // The machine is a local object, so it must stop being the current one before it is destroyed
    // on return.
    vpc::setCurrentMachine(nullptr);
    return ok;
}

bool WriteText(const fs::path &p, const std::string &text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

}  // namespace

int PlayCommand(int argc, char **argv) {
    std::vector<std::string> hostOptions;
    std::string outArg, workArg;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kPlayUsage, stdout);
            return 0;
        }
        if (a.rfind("--work=", 0) == 0) {
            // Skips the seven characters of "--work=". An empty value counts as no option at all
            // and leads to DefaultWork.
            workArg = a.substr(7);
        } else if (a.rfind("--", 0) == 0) {
            // Passed on unread, so a misspelt option is not noticed here but goes to qvxrun.
            hostOptions.push_back(a);
        } else if (outArg.empty()) {
            outArg = a;
        } else {
            std::fputs(kPlayUsage, stderr);
            return 2;
        }
    }
    if (outArg.empty()) {
        std::fputs(kPlayUsage, stderr);
        return 2;
    }
    const fs::path out = outArg;
    const std::map<int, fs::path> discs = FindDiscs(out);
    if (!discs.count(1)) {
        std::fprintf(stderr,
                     "qvxtool play: %s: no disc one (a folder holding TORVA1) here; build the "
                     "movie with qvxtool build SRC_DIR %s first\n",
                     outArg.c_str(), outArg.c_str());
        return 1;
    }
    // The runner changes discs by their place in the set: disc n is the n-th.
    std::string drive = "--drive=D:";
    int expect = 1;
    // The map runs in ascending order, so the first gap shows as a number above `expect`: with
    // discs 1 and 3, the loop meets 3 while expecting 2 and reports disc 2 as missing.
    for (const auto &[n, folder] : discs) {
        if (n != expect) {
            std::fprintf(stderr, "qvxtool play: %s: disc %d is missing (disc %d is there)\n",
                         outArg.c_str(), expect, n);
            return 1;
        }
        // Builds one option with the folders in disc order, such as --drive=D:/m/disc1,/m/disc2.
        drive += (n > 1 ? "," : "") + fs::absolute(folder).string();
        ++expect;
    }
    const fs::path c = workArg.empty() ? DefaultWork(out) : fs::absolute(workArg);
    std::error_code ec;
    // Only a folder this command made before is emptied: it holds the mark.
    const char *const kMark = ".qvxtool-play";
    if (fs::exists(c / kMark, ec)) fs::remove_all(c, ec);
    if (!ec && fs::exists(c, ec) && !fs::is_empty(c, ec)) {
        std::fprintf(stderr,
                     "qvxtool play: %s: not empty and not a drive C: that qvxtool play made; "
                     "give another --work folder\n",
                     c.string().c_str());
        return 1;
    }
    fs::create_directories(c, ec);
    if (ec) {
        std::fprintf(stderr, "qvxtool play: %s: cannot make the folder (%s)\n", c.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    const fs::path banks = vpc::dataDir() / "banks";
    for (const char *bank : {"melodic.bnk", "drum.bnk"}) {
        fs::copy_file(banks / bank, c / bank, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "qvxtool play: %s: cannot copy the FM bank (%s)\n",
                         (banks / bank).string().c_str(), ec.message().c_str());
            return 1;
        }
    }
    // The chain stops at the first failure. The mark comes before the configuration, so if that
    // fails the next run still knows the folder as its own and may empty it.
    bool written = WriteText(c / kMark, "drive C: of qvxtool play, made afresh on each run\n") &&
                   WriteConfig(c);
    for (const auto &entry : discs) {
        const int n = entry.first;
        // Each file names its own data folder: disc 2 gets DISK2.BAT, which plays TORVA2/. The
        // lines end in CR LF, as DOS text does.
        written =
            written && WriteText(c / ("DISK" + std::to_string(n) + ".BAT"),
                                 "DIR D: >nul:\r\nQVXPLAY -P TORVA" + std::to_string(n) + "/ \r\n");
    }
    if (!written) {
        std::fprintf(stderr, "qvxtool play: %s: cannot write the set-up (%s)\n", c.string().c_str(),
                     std::strerror(errno));
        return 1;
    }
    // Resolves the running program's own path through Linux's /proc, so qvxrun is taken from the
    // same folder whatever the current directory or PATH is.
    const fs::path runner = fs::read_symlink("/proc/self/exe", ec).parent_path() / "qvxrun";
    if (ec || !fs::exists(runner)) {
        std::fprintf(stderr, "qvxtool play: cannot find qvxrun beside qvxtool\n");
        return 1;
    }
    std::printf("qvxtool play: drive C: is %s, drive D: holds %zu disc%s\n", c.string().c_str(),
                discs.size(), discs.size() == 1 ? "" : "s");
    // execv discards stdio buffers that are still unwritten, so without the flush the message
    // could be lost when stdout is a pipe or file.
    std::fflush(stdout);
    std::vector<std::string> args = {runner.string(), "--drive=C:" + c.string(), drive,
                                     "--start-dir=C:\\"};
    args.insert(args.end(), hostOptions.begin(), hostOptions.end());
    // Comes after the options as the program to run, and must match the name of the batch file
    // written for disc 1.
    args.push_back("DISK1");
    std::vector<char *> v;
    // The pointers lead into the strings of `args`, which must not change from here until execv.
    // The null pointer added next ends the list, as execv requires.
    for (std::string &a : args) v.push_back(a.data());
    v.push_back(nullptr);
    execv(v[0], v.data());
    // Reached only when execv failed.
    std::fprintf(stderr, "qvxtool play: cannot start %s (%s)\n", runner.c_str(),
                 std::strerror(errno));
    return 1;
}

}  // namespace tools
