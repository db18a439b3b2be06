#include "platform/dos/command_runner.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/command.h"
#include "platform/dos/dos.h"
#include "platform/host/headless/script.h"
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

}  // namespace

int BatchRunnerMain(int argc, char **argv, const PlayerEntry &player) {
    if (argc < 2) {
        conWrite("usage: qvxrun FILE.BAT (or DISK1)\r\n");
        return 2;
    }
    registerCommandProgram("QVXPLAY", [player](const std::vector<std::string> &args) {
        std::vector<std::string> copy = args;
        std::vector<char *> v;
        for (std::string &a : copy) v.push_back(a.data());
        v.push_back(nullptr);
        return player(static_cast<int>(copy.size()), v.data());
    });
    std::string batch = argv[1];
    int code = 0;
    for (;;) {
        const std::size_t mark = pc().console().output().size();
        code = runBatchFile(batch);
        if (code < 0) {
            conPrintf("Bad command or file name\r\n");
            code = 1;
            break;
        }
        if (pc().quitRequested()) break;
        const int disk = nextDiskAsked(pc().console().output().substr(mark));
        if (disk == 0) break;
        dos().changeDisc(cdromLetter(), static_cast<std::size_t>(disk - 1));
        biosReadKey();
        if (pc().quitRequested()) break;
        batch = "DISK" + std::to_string(disk);
    }
    unregisterCommandProgram("QVXPLAY");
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
