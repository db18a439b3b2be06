// qvxtool: authoring and inspection tools for every file format of the game.
#include <cstdio>
#include <cstring>

#include "tools/midi/bnk_text.h"
#include "tools/midi/smf_text.h"

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::puts("usage: qvxtool COMMAND [ARGS...]");
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "bnk")) return qvxtool::bnkCommand(argc, argv);
    if (!std::strcmp(argv[1], "midi")) return qvxtool::midiCommand(argc, argv);
    std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[1]);
    return 2;
}
