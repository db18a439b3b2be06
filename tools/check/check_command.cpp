// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool check: the command line of the movie checker.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/machine/atomic_file.h"
#include "tools/check/movie_check.h"

namespace check {

namespace {

// Runs the movie checker from the command line, prints its findings and a summary, and can write
// the shot graph to a file. CheckCommand tests all the folders before CheckMovie sees them, then
// works from the one Report for messages, counts, graph and exit status. EndsWith picks the graph
// format from the file name.
bool EndsWith(const std::string &s, const char *tail) {
    std::size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    // Only `s` is lowered, so `tail` must be given in lower case; MOVIE.DOT then matches ".dot".
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

}  // namespace

int CheckCommand(int argc, char **argv) {
    const char *usage = "usage: qvxtool check [--graph OUT.svg|OUT.dot] [--quiet] DISC_FOLDER...\n";
    std::vector<std::filesystem::path> discs;
    std::string graph;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        // A --graph with nothing after it fails this test and falls through to the usage message,
        // as does an empty --graph=.
        if (!std::strcmp(argv[i], "--graph") && i + 1 < argc) {
            graph = argv[++i];
        } else if (!std::strncmp(argv[i], "--graph=", 8) && argv[i][8]) {
            graph = argv[i] + 8;
        } else if (!std::strcmp(argv[i], "--quiet")) {
            quiet = true;
        } else if (argv[i][0] == '-') {
            std::fputs(usage, stderr);
            return 2;
        } else {
            discs.emplace_back(argv[i]);
        }
    }
    if (discs.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    for (const auto &d : discs)
        if (!std::filesystem::is_directory(d)) {
            std::fprintf(stderr, "qvxtool check: %s is not a folder\n", d.string().c_str());
            return 2;
        }
    Report r = CheckMovie(discs);
    int warnings = 0;
    for (const Finding &f : r.findings) {
        if (f.severity == Severity::Warning) ++warnings;
        // Quiet hides findings below an error, but the summary still counts the warnings.
        if (!quiet || f.severity == Severity::Error) std::printf("%s\n", FormatFinding(f).c_str());
    }
    int shots = 0;
    for (const Node &n : r.nodes) shots += n.exists ? 1 : 0;
    std::printf("%d shots, %d errors, %d warnings\n", shots, r.errors(), warnings);
    if (!graph.empty()) {
        std::string text, error;
        // Names ending in .dot or .gv get the graph as DOT text; other names get SVG.
        if (EndsWith(graph, ".dot") || EndsWith(graph, ".gv")) {
            text = GraphDot(r);
        } else if (!GraphSvgByDot(r, text, error)) {
            // Without Graphviz, the simple drawing.
            std::fprintf(stderr, "qvxtool check: %s: %s; drawing a simple graph instead\n",
                         graph.c_str(), error.c_str());
            text = GraphSvg(r);
        }
        if (int e = vpc::writeFileAtomically(graph, text)) {
            std::fprintf(stderr, "qvxtool check: %s: cannot write (%s)\n", graph.c_str(),
                         std::strerror(e));
            return 2;
        }
    }
    // Warnings alone still give 0. Status 1 means errors in the movie, and 2 is kept for bad
    // arguments or an unwritable graph.
    return r.errors() ? 1 : 0;
}

}  // namespace check
