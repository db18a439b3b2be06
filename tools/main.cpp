// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool: authoring and inspection tools for every file format of the game.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/host/version.h"
#include "tools/build/movie_build.h"
#include "tools/check/movie_check.h"
#include "tools/completion/bash_completion.h"
#include "tools/iff/iff_commands.h"
#include "tools/installer/installer_tool.h"
#include "tools/midi/bnk_text.h"
#include "tools/midi/smf_text.h"
#include "tools/nxl/nxl_tool.h"
#include "tools/shot/shot_source.h"
#include "tools/sound/svx_command.h"

#ifndef QVXTOOL_VERSION
#define QVXTOOL_VERSION "1.0"
#endif

namespace {

struct Command {
    const char *name;
    int (*run)(int argc, char **argv);  // argv[0] is the command's name
    const char *summary;
    const char *words;  // its verbs and options, for completion
};

int CompletionCommand(int argc, char **argv);

const Command kCommands[] = {
    {"build", tools::BuildCommand, "build a disc set from SRC_DIR/movie.ini", ""},
    {"new", tools::NewCommand, "start a movie from a template", ""},
    {"play", tools::PlayCommand, "play a movie that build made, from disc one",
     "--headless --script= --work= --max-ticks= --disc-scripts= --build="},
    {"check", check::CheckCommand, "check a movie on its disc folders; draw its shot graph",
     "--graph --quiet"},
    {"shot", qvxtool::ShotCommand, "compile shot source to .SHT, dump a shot file as source",
     "compile dump"},
    {"ilbm", [](int argc, char **argv) { return tools::IlbmCommand(argc - 1, argv + 1); },
     "encode a PNG as an IFF ILBM picture, decode one to PNG",
     "encode decode --planes --compress --mask --ham --page --no-camg --colours --fit"},
    {"anim", [](int argc, char **argv) { return tools::AnimCommand(argc - 1, argv + 1); },
     "encode PNG frames as an IFF ANIM animation, decode one to frames",
     "encode decode --fps --planes --compress --mask --colours --fit"},
    {"8svx", tools::SvxCommand, "encode a WAV as an IFF 8SVX sample, decode or dump one",
     "encode decode dump --rate= --loop= --volume= --name= --for="},
    {"midi", qvxtool::midiCommand, "make a MIDI song from a note list, dump one as a note list",
     "make dump messages render --notes --synth --soundfont --banks --seconds"},
    {"nxl", NxlToolMain, "encode an NXL stream from its source, dump one as source", "encode dump"},
    {"bnk", qvxtool::bnkCommand, "make an FM instrument bank from text, dump one", "make dump"},
    {"iff", [](int argc, char **argv) { return tools::IffCommand(argc - 1, argv + 1); },
     "show the chunks of any IFF file", "dump"},
    {"render", [](int argc, char **argv) { return tools::RenderCommand(argc - 1, argv + 1); },
     "draw a picture or an animation frame as the player shows it", "--frame --hotspots"},
    {"dcb", qvxtool::DcbCommand, "the installer's backdrop: encode or draw", "encode backdrop"},
    {"font", qvxtool::FontCommand, "the installer's font from a PSF or text font", "encode"},
    {"instdata", qvxtool::InstDataCommand, "the installer's test sample and speed-test file",
     "sample speedfile"},
    {"completion", CompletionCommand, "print the bash completion of a program", "bash"},
};

void Usage(std::FILE *to) {
    std::fputs(
        "usage: qvxtool COMMAND [ARGS...]\n"
        "       qvxtool help COMMAND | qvxtool COMMAND --help | qvxtool --version\n\n",
        to);
    int width = 0;
    for (const Command &c : kCommands)
        width = std::max(width, static_cast<int>(std::strlen(c.name)));
    for (const Command &c : kCommands) std::fprintf(to, "  %-*s  %s\n", width, c.name, c.summary);
}

const Command *Find(const char *name) {
    for (const Command &c : kCommands)
        if (!std::strcmp(name, c.name)) return &c;
    return nullptr;
}

// A command's usage on standard output: what it prints on standard error
// when called without arguments.
int CommandHelp(const Command &c) {
    std::fflush(stdout);
    int saved = dup(STDERR_FILENO);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    char name[32];
    std::snprintf(name, sizeof name, "%s", c.name);
    char *argv[] = {name, nullptr};
    c.run(1, argv);
    std::fflush(stderr);
    std::fflush(stdout);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return 0;
}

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

// An error no command caught, as "FILE: what happened": the file a
// filesystem error names, or else the first argument that is a file or folder.
std::string Failure(const std::exception &e, int argc, char **argv) {
    std::string what = e.what(), file;
    if (const auto *fe = dynamic_cast<const std::filesystem::filesystem_error *>(&e)) {
        file = fe->path1().string();
        what = fe->code().message();
    } else if (dynamic_cast<const std::bad_alloc *>(&e)) {
        what = "out of memory";
    }
    for (int i = 0; file.empty() && i < argc; ++i) {
        std::error_code ec;
        if (argv[i][0] != '-' && std::filesystem::exists(argv[i], ec)) file = argv[i];
    }
    return file.empty() ? what : file + ": " + what;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        Usage(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("%s\n", vpc::versionLine("qvxtool").c_str());
        return 0;
    }
    if (!std::strcmp(argv[1], "help")) {
        if (argc == 2) {
            Usage(stdout);
            return 0;
        }
        if (const Command *c = Find(argv[2])) return CommandHelp(*c);
        std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[2]);
        Usage(stderr);
        return 2;
    }
    const Command *c = Find(argv[1]);
    if (!c) {
        std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[1]);
        Usage(stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help")) return CommandHelp(*c);
    try {
        return c->run(argc - 1, argv + 1);
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qvxtool %s: %s\n", c->name, Failure(e, argc - 2, argv + 2).c_str());
        return 1;
    }
}
