// qvxtool: authoring and inspection tools for every file format of the game.
#include <cstdio>
#include <cstring>

#include "tools/iff/iff_commands.h"

namespace {

struct Command {
    const char *name;
    int (*run)(int argc, char **argv);  // arguments after the command name
    const char *summary;
};

const Command kCommands[] = {
    {"ilbm", tools::IlbmCommand, "ilbm encode IN.png OUT.iff: an IFF picture from a PNG"},
    {"anim", tools::AnimCommand, "anim encode FRAME.png... OUT.anim: a method-5 animation"},
    {"iff", tools::IffCommand, "iff dump FILE: the chunk tree with decoded headers"},
    {"render", tools::RenderCommand,
     "render FILE.iff OUT.png [--frame N]: draw as the player does"},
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
