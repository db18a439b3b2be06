// qvxtool: authoring and inspection tools for every file format of the game.
#include <cstdio>
#include <cstring>

#include "tools/sound/svx_command.h"

namespace {

struct Command {
    const char *name;
    int (*run)(int argc, char **argv);  // arguments after the command name
    const char *summary;
};

const Command kCommands[] = {
    {"8svx", tools::SvxCommand, "8svx encode IN.wav OUT.8svx | 8svx dump FILE: IFF 8SVX samples"},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::puts("usage: qvxtool COMMAND [ARGS...]");
        for (const Command &c : kCommands) std::printf("  %s\n", c.summary);
        return argc < 2 ? 2 : 0;
    }
    for (const Command &c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[1]);
    return 2;
}
