// qvxtool: authoring and inspection tools for every file format of the game.
#include <cstdio>
#include <cstring>

#include "tools/build/movie_build.h"
#include "tools/check/movie_check.h"
#include "tools/iff/iff_commands.h"
#include "tools/installer/installer_tool.h"
#include "tools/midi/bnk_text.h"
#include "tools/midi/smf_text.h"
#include "tools/nxl/nxl_tool.h"
#include "tools/shot/shot_source.h"
#include "tools/sound/svx_command.h"

namespace {

struct Command {
    const char *name;
    int (*run)(int argc, char **argv);  // argv[0] is the command's name
};

const Command kCommands[] = {
    {"nxl", NxlToolMain},
    {"shot", qvxtool::ShotCommand},
    {"ilbm", [](int argc, char **argv) { return tools::IlbmCommand(argc - 1, argv + 1); }},
    {"anim", [](int argc, char **argv) { return tools::AnimCommand(argc - 1, argv + 1); }},
    {"iff", [](int argc, char **argv) { return tools::IffCommand(argc - 1, argv + 1); }},
    {"render", [](int argc, char **argv) { return tools::RenderCommand(argc - 1, argv + 1); }},
    {"8svx", tools::SvxCommand},
    {"bnk", qvxtool::bnkCommand},
    {"midi", qvxtool::midiCommand},
    {"check", check::CheckCommand},
    {"build", tools::BuildCommand},
    {"new", tools::NewCommand},
    {"dcb", qvxtool::DcbCommand},
    {"font", qvxtool::FontCommand},
    {"instdata", qvxtool::InstDataCommand},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::puts("usage: qvxtool COMMAND [ARGS...]");
        for (const Command &c : kCommands) std::printf("  %s\n", c.name);
        return argc < 2 ? 2 : 0;
    }
    for (const Command &c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[1]);
    return 2;
}
