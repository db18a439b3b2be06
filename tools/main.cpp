// qvxtool: authoring and inspection tools for every file format of the game.
#include <cstdio>
#include <cstring>

#include "tools/shot/shot_source.h"

namespace {

struct Subcommand {
    const char *name;
    int (*run)(int argc, char **argv);  // argv[0] is the subcommand's name
    const char *help;
};

const Subcommand kSubcommands[] = {
    {"shot", qvxtool::ShotCommand, "shot compile SRC.txt OUT.SHT | shot dump IN.SHT"},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::puts("usage: qvxtool COMMAND [ARGS...]");
        for (const auto &c : kSubcommands) std::printf("  %s\n", c.help);
        return argc < 2 ? 2 : 0;
    }
    for (const auto &c : kSubcommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[1]);
    return 2;
}
