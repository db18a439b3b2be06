// qvxtool: authoring and inspection tools for every file format of the game.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::puts("usage: qvxtool COMMAND [ARGS...]");
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "qvxtool: unknown command '%s'\n", argv[1]);
    return 2;
}
