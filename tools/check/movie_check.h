// SPDX-License-Identifier: GPL-3.0-or-later
// The movie checker: reads a movie from its first shot the way the player
// would and reports what can go wrong while it plays, and the shot graph.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace check {

enum class Severity { Warning, Error };

struct Finding {
    Severity severity = Severity::Error;
    std::string kind;   // short name of the check, e.g. "missing-file"
    std::string shot;   // the shot file the finding is about ("" for the movie)
    std::string where;  // event, avenue or file inside the shot
    std::string text;
    std::string source;  // "FILE:LINE" of the shot source it is about, when known
};

// One arrow of the shot graph.
struct Edge {
    int from = 0, to = 0;  // node indices
    std::string label;     // "hotspot 1: goto", "script", ...
    bool call = false;     // pushes the current shot
};

struct Node {
    std::string name;  // the shot's name as the movie writes it, upper case
    int disc = 1;      // disk number
    bool exists = false;
    bool reached = false;
    bool end = false;  // an end-of-disk or end-of-game node, not a shot
};

struct Report {
    std::vector<Finding> findings;
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    int errors() const;
};

// Checks the movie on the disc folders (disc one first). Each folder holds
// the disc's data directory TORVAn/ (or is that directory itself).
Report CheckMovie(const std::vector<std::filesystem::path> &discs);

// The shot graph as Graphviz DOT text, and as a self-contained SVG drawn
// with a simple layered layout.
std::string GraphDot(const Report &r);
std::string GraphSvg(const Report &r);
// The DOT text drawn as SVG by Graphviz's dot (labels shown, loops curved);
// false with `error` when dot is not there or fails.
bool GraphSvgByDot(const Report &r, std::string &svg, std::string &error);

// One finding as a line of text.
std::string FormatFinding(const Finding &f);

// qvxtool check [--graph OUT.svg|OUT.dot] [--quiet] DISC_FOLDER...
int CheckCommand(int argc, char **argv);

}  // namespace check
