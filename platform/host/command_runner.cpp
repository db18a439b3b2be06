// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/command_runner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/command.h"
#include "platform/dos/dos.h"
#include "platform/host/headless/script.h"
#include "platform/host/options.h"
#include "platform/input/bios_keyboard.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"

namespace vpc {

namespace {

char cdromLetter() {
    return pc().profile().cdromFirst;
}

// The next disk the player asked for in what it printed, 0 for none.
int nextDiskAsked(const std::string &output) {
    if (output.find("Insert Disk Three") != std::string::npos) return 3;
    if (output.find("Insert Disk Two") != std::string::npos) return 2;
    return 0;
}

// The disk number of a batch file named DISKn or DISKn.BAT, 1 for others.
int diskOfBatch(std::string name) {
    if (const std::size_t cut = name.find_last_of("\\:"); cut != std::string::npos)
        name.erase(0, cut + 1);
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.ends_with(".BAT")) name.resize(name.size() - 4);
    if (name.size() == 5 && name.starts_with("DISK") && name[4] >= '1' && name[4] <= '9')
        return name[4] - '0';
    return 1;
}

// What DOS undoes when a program ends, however it ends: the memory blocks it
// left allocated go back, its way out on a quit request goes, and the
// critical-error handler it installed goes
// (DOS restores INT 24h from the program's PSP; the interpreter has none of
// its own here, so a later error fails the command instead of calling into
// a program that is gone).
class ProgramEnd {
  public:
    ProgramEnd() : before_(pc().memory().usedSegments()), quit_(pc().quitHandler()) {}
    ~ProgramEnd() {
        MemoryArena &arena = pc().memory();
        for (std::uint16_t seg : arena.usedSegments())
            if (!std::binary_search(before_.begin(), before_.end(), seg)) arena.release(seg);
        dos().setCriticalHandler(nullptr);
        pc().setQuitHandler(quit_);  // the runner's own way out again
    }
    ProgramEnd(const ProgramEnd &) = delete;
    ProgramEnd &operator=(const ProgramEnd &) = delete;

  private:
    std::vector<std::uint16_t> before_;
    std::function<void()> quit_;
};

// Starts disk `disk`'s input script, if it has one, with its ticks counted from now.
void startDiscScript(std::vector<std::vector<ScriptStep>> &scripts, int disk) {
    if (disk < 1 || static_cast<std::size_t>(disk) > scripts.size()) return;
    std::vector<ScriptStep> steps = std::move(scripts[static_cast<std::size_t>(disk - 1)]);
    scripts[static_cast<std::size_t>(disk - 1)].clear();
    const std::int64_t start = pc().ticks() + 1;
    for (ScriptStep &s : steps) s.tick += start;
    scheduleInputScript(pc(), std::move(steps));
}

// The user confirms the disc in the drive. Esc (with Ctrl or without) or
// closing the window ends the runner here; a disc put in meanwhile (Ctrl+F4
// in the window) is named instead, and its batch file is the one run.
bool awaitDiscKey(int &disk) {
    constexpr std::uint8_t kScanEsc = 0x01;
    auto prompt = [&] {
        conPrintf("\r\nDisc %d is in drive %c:. Press a key to run DISK%d.\r\n", disk,
                  cdromLetter(), disk);
    };
    prompt();
    for (;;) {
        if (pc().quitRequested()) return false;
        if (biosPeekKey()) {
            const std::uint16_t key = biosReadKey();
            biosFlushKeys();
            return (key >> 8) != kScanEsc;
        }
        const int inDrive = static_cast<int>(dos().currentDisc(cdromLetter())) + 1;
        if (inDrive != disk) {
            disk = inDrive;
            prompt();
        }
        pc().idle();
    }
}

}  // namespace

int BatchRunnerMain(int argc, char **argv, const PlayerEntry &player) {
    if (argc < 2) {
        conWrite("usage: qvxrun FILE.BAT (or DISK1)\r\n");
        return 2;
    }
    // Every disc's script is read before anything runs, as --script is.
    const std::vector<std::string> &scriptFiles = hostOptions().discScripts;
    std::vector<std::vector<ScriptStep>> scripts(scriptFiles.size());
    for (std::size_t i = 0; i < scriptFiles.size(); ++i) {
        std::string error;
        if (!scriptFiles[i].empty() && !loadInputScript(scriptFiles[i], scripts[i], error)) {
            std::fprintf(stderr, "qvxrun: %s\n", error.c_str());
            return 2;
        }
    }
    auto scripted = [&](int disk) {
        return disk >= 1 && static_cast<std::size_t>(disk) <= scriptFiles.size() &&
               !scriptFiles[static_cast<std::size_t>(disk - 1)].empty();
    };

    registerCommandProgram("QVXPLAY", [player](const std::vector<std::string> &args) {
        std::vector<std::string> copy = args;
        std::vector<char *> v;
        for (std::string &a : copy) v.push_back(a.data());
        v.push_back(nullptr);
        const ProgramEnd end;
        return player(static_cast<int>(copy.size()), v.data());
    });

    // The UltraSound patch loader the batch files of a Gravis installation
    // run: the virtual card needs no patches loaded, so it only says so.
    registerCommandProgram("LOADPATS", [](const std::vector<std::string> &) {
        conPrintf("LOADPATS: the virtual UltraSound needs no patches loaded.\r\n");
        return 0;
    });
    // However the runner ends (a quit request ends it from any wait).
    struct Unregister {
        ~Unregister() {
            unregisterCommandProgram("LOADPATS");
            unregisterCommandProgram("QVXPLAY");
        }
    } const unregister;

    std::string batch = argv[1];
    int disk = diskOfBatch(batch);
    int code = 0;
    for (;;) {
        const std::size_t mark = pc().console().output().size();
        startDiscScript(scripts, disk);
        code = runBatchFile(batch);
        if (code < 0) {
            conPrintf("Bad command or file name\r\n");
            code = 1;
            break;
        }
        if (pc().quitRequested()) break;
        disk = nextDiskAsked(pc().console().output().substr(mark));
        if (disk == 0) break;
        if (!dos().changeDisc(cdromLetter(), static_cast<std::size_t>(disk - 1))) {
            conPrintf(
                "\r\nThere is no disc %d for drive %c: (give the discs with "
                "--drive=%c:DISC1,DISC2,DISC3).\r\n",
                disk, cdromLetter(), cdromLetter());
            break;
        }
        // A scripted disc needs no one at the keyboard; otherwise the user
        // confirms the new disc, and what else was typed (DISK2 Enter) goes.
        if (!scripted(disk) && !awaitDiscKey(disk)) break;
        if (pc().quitRequested()) break;
        batch = "DISK" + std::to_string(disk);
    }
    return code;
}

void registerDiscScriptAction() {
    registerScriptAction(
        "disc",
        [](const std::vector<std::string> &args,
           std::string &expected) -> std::optional<ScriptAction> {
            int n = 0;
            if (args.size() != 1 || std::sscanf(args[0].c_str(), "%d", &n) != 1 || n < 1 || n > 9) {
                expected = "a disc number from 1";
                return std::nullopt;
            }
            return [n](Machine &m, std::int64_t) {
                (void)m;
                dos().changeDisc(cdromLetter(), static_cast<std::size_t>(n - 1));
            };
        });
}

}  // namespace vpc
