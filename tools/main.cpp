// qvxtool: authoring and inspection tools for every file format of the game.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/version.h"
#include "tools/check/movie_check.h"
#include "tools/completion/bash_completion.h"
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
    const char *words;                  // its verbs and options, for --help and completion
};

int CompletionCommand(int argc, char **argv);

const Command kCommands[] = {
    {"nxl", NxlToolMain, "encode dump"},
    {"shot", qvxtool::ShotCommand, "compile dump"},
    {"ilbm", [](int argc, char **argv) { return tools::IlbmCommand(argc - 1, argv + 1); },
     "encode --planes --compress --mask --ham --page --no-camg"},
    {"anim", [](int argc, char **argv) { return tools::AnimCommand(argc - 1, argv + 1); },
     "encode --fps --planes --compress --mask"},
    {"iff", [](int argc, char **argv) { return tools::IffCommand(argc - 1, argv + 1); }, "dump"},
    {"render", [](int argc, char **argv) { return tools::RenderCommand(argc - 1, argv + 1); },
     "--frame"},
    {"8svx", tools::SvxCommand, "encode dump --rate= --loop= --volume= --name="},
    {"bnk", qvxtool::bnkCommand, "make dump"},
    {"midi", qvxtool::midiCommand, "make dump"},
    {"check", check::CheckCommand, "--graph --quiet"},
    {"dcb", qvxtool::DcbCommand, "encode backdrop"},
    {"font", qvxtool::FontCommand, "encode"},
    {"instdata", qvxtool::InstDataCommand, "sample speedfile"},
    {"completion", CompletionCommand, "bash"},
};

// qvxtool completion bash PROGRAM [WORD...]: the bash completion of PROGRAM,
// with WORDs offered besides the host options.
int CompletionCommand(int argc, char **argv) {
    if (argc < 3 || std::strcmp(argv[1], "bash") != 0) {
        std::fputs("usage: qvxtool completion bash PROGRAM [EXTRA-OPTION...]\n", stderr);
        return 2;
    }
    std::vector<qvxtool::CompletedCommand> commands;
    for (const Command &c : kCommands) commands.push_back({c.name, c.words});
    std::vector<std::string> extra(argv + 3, argv + argc);
    std::fputs(qvxtool::bashCompletion(argv[2], commands, extra).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "--version")) {
        std::printf("%s\n", vpc::versionLine("qvxtool").c_str());
        return 0;
    }
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::puts("usage: qvxtool COMMAND [ARGS...]");
        std::puts("       qvxtool --help | --version");
        std::puts("commands (each prints its usage when run without arguments):");
        for (const Command &c : kCommands) std::printf("  %-11s %s\n", c.name, c.words);
        return argc < 2 ? 2 : 0;
    }
    for (const Command &c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[1]);
    return 2;
}
