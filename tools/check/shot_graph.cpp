// SPDX-License-Identifier: GPL-3.0-or-later
// The shot graph: Graphviz DOT text, drawn as SVG by Graphviz's dot, and a
// plain SVG with a layered layout for when dot is not installed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/check/movie_check.h"

namespace check {

namespace {

std::string Escape(const std::string &s, bool xml) {
    std::string o;
    for (char c : s) {
        if (xml) {
            switch (c) {
                case '&':
                    o += "&amp;";
                    continue;
                case '<':
                    o += "&lt;";
                    continue;
                case '>':
                    o += "&gt;";
                    continue;
                case '"':
                    o += "&quot;";
                    continue;
                default:
                    break;
            }
        } else if (c == '"' || c == '\\') {
            o += '\\';
        }
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            o += '?';
        else
            o += c;
    }
    return o;
}

// Which nodes have findings, for colouring.
std::set<std::string> ShotsWithErrors(const Report &r) {
    std::set<std::string> s;
    for (const Finding &f : r.findings)
        if (f.severity == Severity::Error) s.insert(f.shot);
    return s;
}

std::string NodeLabel(const Report &r, const Node &n) {
    bool many =
        std::any_of(r.nodes.begin(), r.nodes.end(), [](const Node &m) { return m.disc > 1; });
    if (many && !n.end) return "disc " + std::to_string(n.disc) + ":" + n.name;
    return n.name;
}

}  // namespace

std::string GraphDot(const Report &r) {
    std::set<std::string> bad = ShotsWithErrors(r);
    std::string o =
        "digraph shots {\n  rankdir=LR;\n  splines=true;\n  node [shape=box, "
        "fontname=\"Helvetica\"];\n"
        "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    std::map<int, std::vector<int>> byDisc;
    for (std::size_t i = 0; i < r.nodes.size(); ++i)
        byDisc[r.nodes[i].disc].push_back(static_cast<int>(i));
    for (const auto &[disc, members] : byDisc) {
        if (disc > 0)
            o += "  subgraph cluster_disc" + std::to_string(disc) + " {\n    label=\"disc " +
                 std::to_string(disc) + "\";\n";
        for (int i : members) {
            const Node &n = r.nodes[i];
            std::string label = NodeLabel(r, n);
            std::string attrs = "label=\"" + Escape(n.name, false) + "\"";
            if (n.end)
                attrs += ", shape=doubleoctagon";
            else if (!n.exists)
                attrs += ", color=red, style=dashed, fontcolor=red";
            else if (!n.reached)
                attrs += ", color=gray, fontcolor=gray";
            else if (bad.count(label))
                attrs += ", color=orange";
            o += (disc > 0 ? "    " : "  ") + std::string("n") + std::to_string(i) + " [" + attrs +
                 "];\n";
        }
        if (disc > 0) o += "  }\n";
    }
    for (const Edge &e : r.edges) {
        o += "  n" + std::to_string(e.from) + " -> n" + std::to_string(e.to) + " [label=\"" +
             Escape(e.label, false) + "\"";
        if (e.call) o += ", style=bold";
        o += "];\n";
    }
    o += "}\n";
    return o;
}

std::string GraphSvg(const Report &r) {
    // Layers by distance from the first node; unreached nodes in a last layer.
    const int n = static_cast<int>(r.nodes.size());
    std::vector<int> layer(n, -1);
    std::vector<std::vector<int>> out(n);
    for (const Edge &e : r.edges) out[e.from].push_back(e.to);
    std::deque<int> q;
    if (n > 0) {
        layer[0] = 0;
        q.push_back(0);
    }
    int deepest = 0;
    while (!q.empty()) {
        int i = q.front();
        q.pop_front();
        for (int j : out[i])
            if (layer[j] < 0) {
                layer[j] = layer[i] + 1;
                deepest = std::max(deepest, layer[j]);
                q.push_back(j);
            }
    }
    for (int &l : layer)
        if (l < 0) l = deepest + 1;
    constexpr int kBoxW = 150, kBoxH = 28, kGapX = 60, kGapY = 22, kMargin = 20;
    std::map<int, int> rows;
    std::vector<int> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        int row = rows[layer[i]]++;
        x[i] = kMargin + layer[i] * (kBoxW + kGapX);
        y[i] = kMargin + row * (kBoxH + kGapY);
    }
    int width = kMargin * 2 + (deepest + 2) * (kBoxW + kGapX);
    int maxRows = 1;
    for (const auto &[l, c] : rows) maxRows = std::max(maxRows, c);
    int height = kMargin * 2 + maxRows * (kBoxH + kGapY);
    std::set<std::string> bad = ShotsWithErrors(r);

    std::string o =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"" +
        std::to_string(width) + "\" height=\"" + std::to_string(height) +
        "\" font-family=\"sans-serif\" "
        "font-size=\"11\">\n<defs><marker id=\"arrow\" markerWidth=\"8\" markerHeight=\"8\" "
        "refX=\"8\" "
        "refY=\"4\" orient=\"auto\"><path d=\"M0,0 L8,4 L0,8 z\" fill=\"#444\"/></marker></defs>\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (const Edge &e : r.edges) {
        int x1 = x[e.from] + kBoxW, y1 = y[e.from] + kBoxH / 2;
        int x2 = x[e.to], y2 = y[e.to] + kBoxH / 2;
        if (e.from == e.to) {
            o += "<path d=\"M" + std::to_string(x1 - 20) + "," + std::to_string(y[e.from]) +
                 " q 20,-18 30,0\" "
                 "fill=\"none\" stroke=\"#444\" marker-end=\"url(#arrow)\"><title>" +
                 Escape(e.label, true) + "</title></path>\n";
            continue;
        }
        if (x2 <= x1) x2 += kBoxW, x1 -= kBoxW;  // backwards: from the left side to the right side
        o += "<line x1=\"" + std::to_string(x1) + "\" y1=\"" + std::to_string(y1) + "\" x2=\"" +
             std::to_string(x2) + "\" y2=\"" + std::to_string(y2) + "\" stroke=\"#444\"" +
             (e.call ? " stroke-width=\"2\"" : "") + " marker-end=\"url(#arrow)\"><title>" +
             Escape(e.label, true) + "</title></line>\n";
    }
    for (int i = 0; i < n; ++i) {
        const Node &nd = r.nodes[i];
        std::string stroke = "#222", fill = "#eef", text = "#000", dash;
        if (nd.end)
            fill = "#efe";
        else if (!nd.exists)
            stroke = text = "#c00", fill = "#fee", dash = " stroke-dasharray=\"4,3\"";
        else if (!nd.reached)
            stroke = text = "#888", fill = "#f4f4f4";
        else if (bad.count(NodeLabel(r, nd)))
            stroke = "#e80";
        o += "<g><rect x=\"" + std::to_string(x[i]) + "\" y=\"" + std::to_string(y[i]) +
             "\" width=\"" + std::to_string(kBoxW) + "\" height=\"" + std::to_string(kBoxH) +
             "\" rx=\"4\" fill=\"" + fill + "\" stroke=\"" + stroke + "\"" + dash + "/><text x=\"" +
             std::to_string(x[i] + kBoxW / 2) + "\" y=\"" + std::to_string(y[i] + kBoxH / 2 + 4) +
             "\" text-anchor=\"middle\" fill=\"" + text + "\">" + Escape(NodeLabel(r, nd), true) +
             "</text></g>\n";
    }
    o += "</svg>\n";
    return o;
}

namespace {

// A scratch file of the system's temporary folder, removed when it goes.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const char *stem) {
        const char *tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
        int fd = mkstemp(path.data());
        if (fd < 0)
            path.clear();
        else
            close(fd);
    }
    ~ScratchFile() {
        if (!path.empty()) unlink(path.c_str());
    }
};

}  // namespace

bool GraphSvgByDot(const Report &r, std::string &svg, std::string &error) {
    ScratchFile in("qvx-graph-dot"), out("qvx-graph-svg");
    if (in.path.empty() || out.path.empty()) {
        error = std::string("cannot make a scratch file (") + std::strerror(errno) + ")";
        return false;
    }
    {
        std::ofstream f(in.path, std::ios::binary);
        f << GraphDot(r);
        if (!f) {
            error = "cannot write " + in.path;
            return false;
        }
    }
    // The program and its arguments as a list: no shell reads them.
    std::string prog = "dot", format = "-Tsvg", outFlag = "-o" + out.path;
    char *argv[] = {prog.data(), format.data(), outFlag.data(), in.path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "dot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::string("cannot run Graphviz's dot (") + std::strerror(rc) +
                "); install graphviz, or write the graph as OUT.dot";
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                    ? "Graphviz's dot is not installed; install graphviz, or write the graph as "
                      "OUT.dot"
                    : "Graphviz's dot failed on the graph";
        return false;
    }
    std::ifstream f(out.path, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    svg = text.str();
    if (svg.empty()) {
        error = "Graphviz's dot wrote no picture";
        return false;
    }
    return true;
}

}  // namespace check
