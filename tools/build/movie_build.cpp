// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/build/movie_build.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "platform/machine/atomic_file.h"
#include "tools/check/movie_check.h"
#include "tools/common/natural_order.h"
#include "tools/iff/iff_commands.h"
#include "tools/midi/smf_text.h"
#include "tools/nxl/nxl_encode.h"
#include "tools/nxl/nxl_source.h"
#include "tools/shot/shot_source.h"
#include "tools/sound/svx_command.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

struct DiscSpec {
    int number = 1;
    std::string folder;              // the data folder, below OUT_DIR
    std::vector<std::string> shots;  // source folders whose *.txt are shots
    std::string root;                // a folder copied to the disc's root
    int line = 0;
};

struct FileSpec {
    std::string name;  // the file on the disc
    int disc = 1;
    std::vector<std::string> from;
    std::vector<std::string> options;
    std::string base;  // streams: where the names in the source are found
    int line = 0;
};

struct Manifest {
    std::vector<DiscSpec> discs;
    std::vector<FileSpec> files;
};

std::string Trim(const std::string &s) {
    std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> Words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    return w;
}

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A name that stays inside the folder it is written to.
bool PlainRelative(const std::string &p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
    for (const auto &part : fs::path(p))
        if (part == ".." || part == ".") return false;
    return true;
}

std::string ParseManifestText(std::istream &in, const fs::path &file, Manifest &m) {
    std::string line, section;
    DiscSpec *disc = nullptr;
    FileSpec *entry = nullptr;
    int n = 0;
    auto fail = [&](const std::string &what) {
        return file.string() + ":" + std::to_string(n) + ": " + what;
    };
    while (std::getline(in, line)) {
        ++n;
        std::size_t hash = line.find_first_of("#;");
        line = Trim(hash == std::string::npos ? line : line.substr(0, hash));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section is [disc N] or [FILE.EXT]");
            section = Trim(line.substr(1, line.size() - 2));
            disc = nullptr;
            entry = nullptr;
            if (section.rfind("disc ", 0) == 0) {
                int number = std::atoi(section.c_str() + 5);
                if (number < 1 || number > 9) return fail("discs are numbered 1 to 9");
                for (const DiscSpec &d : m.discs)
                    if (d.number == number)
                        return fail("[disc " + std::to_string(number) +
                                    "] again: it is already at line " + std::to_string(d.line));
                m.discs.push_back({number, "", {}, "", n});
                disc = &m.discs.back();
            } else {
                if (!PlainRelative(section) || section.find('/') != std::string::npos ||
                    section.find('.') == std::string::npos)
                    return fail("a file section names the file on the disc, such as [TITLE.LBM]");
                m.files.push_back({section, 1, {}, {}, "", n});
                entry = &m.files.back();
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected KEY = VALUE or a [section]");
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        if (disc && key == "folder") {
            if (!PlainRelative(value)) return fail("'folder' is a folder below OUT_DIR");
            disc->folder = value;
        } else if (disc && key == "shots") {
            for (const std::string &w : Words(value)) disc->shots.push_back(w);
        } else if (disc && key == "root") {
            disc->root = value;
        } else if (entry && key == "from") {
            entry->from = Words(value);
        } else if (entry && key == "disc") {
            entry->disc = std::atoi(value.c_str());
        } else if (entry && key == "options") {
            entry->options = Words(value);
        } else if (entry && key == "base") {
            entry->base = value;
        } else if (!disc && !entry) {
            return fail("'" + key + "' outside a section");
        } else {
            return fail("unknown key '" + key + "' in [" + section + "]");
        }
    }
    std::sort(m.discs.begin(), m.discs.end(),
              [](const DiscSpec &a, const DiscSpec &b) { return a.number < b.number; });
    for (const DiscSpec &d : m.discs)
        if (d.folder.empty())
            return file.string() + ":" + std::to_string(d.line) + ": [disc " +
                   std::to_string(d.number) + "] needs a 'folder'";
    for (const FileSpec &f : m.files) {
        bool known = std::any_of(m.discs.begin(), m.discs.end(),
                                 [&](const DiscSpec &d) { return d.number == f.disc; });
        if (!known)
            return file.string() + ":" + std::to_string(f.line) + ": [" + f.name + "] is on disc " +
                   std::to_string(f.disc) + ", which has no [disc " + std::to_string(f.disc) +
                   "] section";
        if (f.from.empty())
            return file.string() + ":" + std::to_string(f.line) + ": [" + f.name + "] needs 'from'";
    }
    if (m.discs.empty()) return file.string() + ": no [disc N] section";
    // A file named twice for one disc: the two would write the same file.
    for (std::size_t i = 0; i < m.files.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (Upper(m.files[i].name) == Upper(m.files[j].name) &&
                m.files[i].disc == m.files[j].disc)
                return file.string() + ":" + std::to_string(m.files[i].line) + ": [" +
                       m.files[i].name + "] again: it is already at line " +
                       std::to_string(m.files[j].line) + " (for disc " +
                       std::to_string(m.files[i].disc) + ")";
    return {};
}

std::string ParseManifest(const fs::path &file, Manifest &m) {
    std::ifstream in(file);
    if (!in) return file.string() + ": cannot read (" + std::strerror(errno) + ")";
    return ParseManifestText(in, file, m);
}

enum class Kind { Picture, Animation, Sample, Song, Stream, Shot, Copy };

Kind KindOf(const std::string &name) {
    std::string ext = Upper(fs::path(name).extension().string());
    if (ext == ".LBM" || ext == ".ILBM" || ext == ".IFF") return Kind::Picture;
    if (ext == ".ANM" || ext == ".ANIM") return Kind::Animation;
    if (ext == ".8SV" || ext == ".8SVX" || ext == ".SVX") return Kind::Sample;
    if (ext == ".MID" || ext == ".MIDI") return Kind::Song;
    if (ext == ".NXL") return Kind::Stream;
    if (ext == ".SHT") return Kind::Shot;
    return Kind::Copy;
}

int Run(int (*command)(int, char **), std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return command(static_cast<int>(args.size()), argv.data());
}

// The list of what build wrote below OUT_DIR, each file with its sources,
// so that a file whose sources changed as a set is made again and one that
// no source makes any more is removed.
constexpr const char *kBuiltList = ".qvxtool-build";

using BuiltFiles = std::map<std::string, std::vector<std::string>>;  // OUT-relative -> sources

}  // namespace

std::map<std::string, std::vector<std::string>> ParseBuiltList(const std::string &text) {
    BuiltFiles files;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        // Only names below OUT_DIR are ever removed.
        if (!PlainRelative(fields[0])) continue;
        files[fields[0]].assign(fields.begin() + 1, fields.end());
    }
    return files;
}

namespace {

BuiltFiles ReadBuiltList(const fs::path &out) {
    std::ifstream in(out / kBuiltList, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ParseBuiltList(text.str());
}

bool WriteBuiltList(const fs::path &out, const BuiltFiles &files) {
    const fs::path tmp = out / (std::string(kBuiltList) + ".tmp");
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << "# the files qvxtool build wrote below this folder, each with its sources\n";
        for (const auto &[name, sources] : files) {
            f << name;
            for (const std::string &s : sources) f << '\t' << s;
            f << '\n';
        }
        if (!f) return false;
    }
    std::error_code ec;
    fs::rename(tmp, out / kBuiltList, ec);
    return !ec;
}

// A name for the list: no tab or line end inside.
bool Listable(const std::string &s) {
    return s.find_first_of("\t\r\n") == std::string::npos;
}

// Whether `path` is `folder` or lies below it (both already resolved).
bool Below(const fs::path &path, const fs::path &folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end()) break;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// A path with its links followed as far as it exists.
fs::path Resolved(const fs::path &p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p, ec).lexically_normal() : r;
}

// Refuses a name of movie.ini that leads out of the folder it must lie in
// (SRC_DIR, or OUT_DIR for a $OUT/ name), after following links: the disc
// gets only the movie's own files.
std::string Confine(const std::string &name, const fs::path &path, const fs::path &folder) {
    if (Below(Resolved(path), Resolved(folder))) return {};
    return path.string() + ": '" + name + "' leads out of " + folder.string() +
           " (names in movie.ini lie below SRC_DIR, or below OUT_DIR with $OUT/)";
}

// Refuses a disc whose root would be copied into itself: the disc's folder
// lies inside the folder `root =` copies.
std::string RootHoldsDisc(const fs::path &root, const fs::path &disc) {
    if (!Below(Resolved(disc), Resolved(root))) return {};
    return disc.string() + ": the disc is built inside its root folder " + root.string() +
           ", which would copy the disc into itself; choose an OUT_DIR outside it";
}

struct Builder {
    fs::path src, out, manifestFile;
    fs::file_time_type manifestTime;
    int built = 0, current = 0;
    BuiltFiles before, now;

    std::string Rel(const fs::path &target) const {
        return target.lexically_relative(out).generic_string();
    }
    static std::vector<std::string> Names(const std::vector<fs::path> &paths) {
        std::vector<std::string> r;
        for (const fs::path &p : paths) r.push_back(p.lexically_normal().generic_string());
        return r;
    }
    // Records what made `target`; after a failure the earlier record stays.
    void Record(const fs::path &target, const std::vector<fs::path> &inputs, bool ok) {
        const std::string rel = Rel(target);
        if (!PlainRelative(rel) || !Listable(rel)) return;
        std::vector<std::string> names = Names(inputs);
        if (!std::all_of(names.begin(), names.end(), Listable)) names.clear();
        if (ok)
            now[rel] = names;
        else if (auto it = before.find(rel); it != before.end())
            now[rel] = it->second;
    }
    // Whether the sources are the ones that made the target last time.
    bool SameSources(const fs::path &target, const std::vector<fs::path> &inputs) const {
        auto it = before.find(Rel(target));
        return it != before.end() && it->second == Names(inputs);
    }

    fs::path Expand(const std::string &p) const {
        if (p == "$OUT") return out;
        if (p.rfind("$OUT/", 0) == 0) return out / p.substr(5);
        return src / p;
    }

    // Expand, refusing a name that leaves its folder; false once it has said why.
    bool ExpandConfined(const std::string &p, fs::path &path) const {
        path = Expand(p);
        const bool inOut = p == "$OUT" || p.rfind("$OUT/", 0) == 0;
        if (std::string e = Confine(p, path, inOut ? out : src); !e.empty()) {
            std::fprintf(stderr, "qvxtool build: %s\n", e.c_str());
            return false;
        }
        return true;
    }

    // Whether `target` is at least as new as every input and the manifest.
    bool UpToDate(const fs::path &target, const std::vector<fs::path> &inputs) const {
        std::error_code ec;
        if (fs::is_symlink(target, ec)) return false;  // replaced by a file of its own
        auto t = fs::last_write_time(target, ec);
        if (ec || t < manifestTime) return false;
        for (const fs::path &in : inputs) {
            auto i = fs::last_write_time(in, ec);
            if (ec || i > t) return false;
        }
        return true;
    }

    // The pictures and sounds a stream source names.
    static std::vector<fs::path> StreamInputs(const fs::path &source, const fs::path &base) {
        std::vector<fs::path> r{source};
        std::ifstream in(source, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        nxltool::Source given, s;
        if (nxltool::parseSource(text.str(), source.string(), given).empty() &&
            nxltool::expandFrames(given, source.string(), base.string(), s).empty())
            for (const nxltool::Statement &st : s.statements)
                if (!st.file.empty() &&
                    (st.kind == "picture" || st.kind == "sound" || st.kind == "effect"))
                    r.push_back(base / st.file);
        return r;
    }

    // Builds one file; false when its tool refused (the tool has said why).
    bool One(Kind kind, const fs::path &target, std::vector<fs::path> inputs,
             const std::vector<std::string> &options, const fs::path &base) {
        for (const fs::path &in : inputs)
            if (!fs::exists(in)) {
                std::fprintf(stderr, "qvxtool build: %s: missing (a source of %s)\n",
                             in.string().c_str(), target.filename().string().c_str());
                return false;
            }
        if (kind == Kind::Animation && inputs.size() == 1 && fs::is_directory(inputs[0])) {
            std::vector<std::string> frames;
            for (const auto &e : fs::directory_iterator(inputs[0]))
                if (Upper(e.path().extension().string()) == ".PNG")
                    frames.push_back(e.path().string());
            std::sort(frames.begin(), frames.end(), NaturalLess);
            inputs.assign(frames.begin(), frames.end());
        }
        std::vector<fs::path> checked = inputs;
        if (kind == Kind::Stream) checked = StreamInputs(inputs[0], base);
        if (UpToDate(target, checked) && SameSources(target, checked)) {
            ++current;
            Record(target, checked, true);
            return true;
        }
        ++built;
        const bool ok = Make(kind, target, inputs, options, base);
        Record(target, checked, ok);
        return ok;
    }

    bool Make(Kind kind, const fs::path &target, const std::vector<fs::path> &inputs,
              const std::vector<std::string> &options, const fs::path &base) {
        std::vector<std::string> args;
        std::string t = target.string();
        auto add = [&](std::initializer_list<std::string> l) {
            args.insert(args.end(), l.begin(), l.end());
        };
        switch (kind) {
            case Kind::Picture:
                add({"encode", inputs[0].string(), t});
                args.insert(args.end(), options.begin(), options.end());
                return Run(IlbmCommand, args) == 0;
            case Kind::Animation:
                args.push_back("encode");
                for (const fs::path &in : inputs) args.push_back(in.string());
                args.push_back(t);
                args.insert(args.end(), options.begin(), options.end());
                return Run(AnimCommand, args) == 0;
            case Kind::Sample:
                add({"8svx", "encode", inputs[0].string(), t});
                args.insert(args.end(), options.begin(), options.end());
                return Run(SvxCommand, args) == 0;
            case Kind::Song:
                add({"midi", "make", inputs[0].string(), t});
                return Run(qvxtool::midiCommand, args) == 0;
            case Kind::Stream:
                return nxltool::encodeCommand(inputs[0].string(), t, base.string()) == 0;
            case Kind::Shot:
                add({"shot", "compile", inputs[0].string(), t});
                return Run(qvxtool::ShotCommand, args) == 0;
            case Kind::Copy: {
                const int e = vpc::copyFileAtomically(inputs[0], target);
                if (e)
                    std::fprintf(stderr, "qvxtool build: %s: cannot write (%s)\n", t.c_str(),
                                 std::strerror(e));
                return e == 0;
            }
        }
        return false;
    }

    // Removes what an earlier build wrote that no source makes any more,
    // then keeps the new list.
    bool RemoveStale() {
        for (const auto &entry : before) {
            const std::string &rel = entry.first;
            if (now.count(rel)) continue;
            const fs::path stale = out / rel;
            std::error_code ec;
            if (fs::is_symlink(stale, ec) || !fs::is_regular_file(stale, ec)) continue;
            // Never through a link to a folder elsewhere.
            if (!Below(Resolved(stale), Resolved(out))) continue;
            if (fs::remove(stale, ec))
                std::printf("qvxtool build: removed %s (no source makes it any more)\n",
                            stale.string().c_str());
            if (ec) {
                std::fprintf(stderr, "qvxtool build: %s: cannot remove (%s)\n",
                             stale.string().c_str(), ec.message().c_str());
                now[rel] = entry.second;
            }
        }
        if (!WriteBuiltList(out, now)) {
            std::fprintf(stderr, "qvxtool build: %s: cannot write the list of built files\n",
                         (out / kBuiltList).string().c_str());
            return false;
        }
        return true;
    }

    // After a failed build: what this run and earlier ones wrote, nothing removed.
    void KeepList() {
        BuiltFiles all = before;
        for (const auto &[name, sources] : now) all[name] = sources;
        WriteBuiltList(out, all);
    }

    bool CopyTree(const fs::path &from, const fs::path &to) {
        std::error_code ec;
        const fs::path inside = Resolved(from);
        int err = 0;
        for (auto it = fs::recursive_directory_iterator(from, ec);
             !ec && !err && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            fs::path rel = fs::relative(it->path(), from, ec), dst = to / rel;
            if (ec) break;
            // A link in the folder brings nothing from outside it.
            if (!Below(Resolved(it->path()), inside)) {
                std::fprintf(stderr,
                             "qvxtool build: %s: a link that leads out of the root folder %s\n",
                             it->path().string().c_str(), from.string().c_str());
                return false;
            }
            if (it->is_directory(ec)) {
                fs::create_directories(dst, ec);
            } else if (!UpToDate(dst, {it->path()}) || !SameSources(dst, {it->path()})) {
                ++built;
                if ((err = vpc::copyFileAtomically(it->path(), dst)) != 0)
                    std::fprintf(stderr, "qvxtool build: %s: cannot write (%s)\n",
                                 dst.string().c_str(), std::strerror(err));
                Record(dst, {it->path()}, err == 0);
            } else {
                ++current;
                Record(dst, {it->path()}, true);
            }
        }
        if (ec)
            std::fprintf(stderr, "qvxtool build: %s: cannot copy (%s)\n", from.string().c_str(),
                         ec.message().c_str());
        return !ec && !err;
    }
};

// A finding about a built shot names its source, and the line of the event
// or avenue it is about ("event 2 hotspot, avenue 1 goto ROOM.SHT").
void NameSource(check::Finding &f, const std::map<std::string, fs::path> &sources) {
    auto it = sources.find(f.shot);
    if (it == sources.end()) return;
    f.source = it->second.string();
    int event = 0, avenue = 0;
    if (std::sscanf(f.where.c_str(), "event %d", &event) != 1) return;
    if (std::size_t at = f.where.find(", avenue "); at != std::string::npos)
        avenue = std::atoi(f.where.c_str() + at + 9);
    std::ifstream in(it->second, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::vector<int>> lines = qvxtool::ShotSourceLines(text.str());
    if (event < 1 || static_cast<std::size_t>(event) > lines.size()) return;
    const std::vector<int> &ev = lines[static_cast<std::size_t>(event - 1)];
    const std::size_t pick = avenue >= 1 && static_cast<std::size_t>(avenue) < ev.size()
                                 ? static_cast<std::size_t>(avenue)
                                 : 0;
    f.source += ":" + std::to_string(ev[pick]);
}

// Every disc's root folder, before anything is built: below SRC_DIR (or
// OUT_DIR) and not holding the disc it is copied to.
bool CheckRoots(const Builder &b, const Manifest &m) {
    for (const DiscSpec &d : m.discs) {
        if (d.root.empty()) continue;
        fs::path root, data = b.out / d.folder;
        if (!b.ExpandConfined(d.root, root)) return false;
        fs::path disc = fs::path(d.folder).has_parent_path() ? data.parent_path() : data;
        if (std::string e = RootHoldsDisc(root, disc); !e.empty()) {
            std::fprintf(stderr, "qvxtool build: %s\n", e.c_str());
            return false;
        }
    }
    return true;
}

const char kUsage[] =
    "usage: qvxtool build SRC_DIR OUT_DIR\n"
    "Builds the discs that SRC_DIR/movie.ini describes into OUT_DIR, rebuilding only what\n"
    "changed, then checks the movie (exit 1 on an error).\n";

}  // namespace

std::string CheckManifest(const std::string &text) {
    std::istringstream in(text);
    Manifest m;
    return ParseManifestText(in, "movie.ini", m);
}

int BuildCommand(int argc, char **argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Builder b;
    b.src = argv[1];
    b.out = argv[2];
    b.manifestFile = b.src / "movie.ini";
    Manifest m;
    if (std::string e = ParseManifest(b.manifestFile, m); !e.empty()) {
        std::fprintf(stderr, "qvxtool build: %s\n", e.c_str());
        return 1;
    }
    b.manifestTime = fs::last_write_time(b.manifestFile);
    if (!CheckRoots(b, m)) return 1;
    b.before = ReadBuiltList(b.out);
    std::vector<fs::path> discFolders;
    std::map<std::string, fs::path> shotSources;  // the checker's name of a shot -> its source
    for (const DiscSpec &d : m.discs) {
        b.built = b.current = 0;
        fs::path data = b.out / d.folder;
        fs::path discRoot = fs::path(d.folder).has_parent_path() ? data.parent_path() : data;
        std::error_code ec;
        fs::create_directories(data, ec);
        if (ec) {
            std::fprintf(stderr, "qvxtool build: %s: cannot make the folder (%s)\n",
                         data.string().c_str(), ec.message().c_str());
            return 1;
        }
        discFolders.push_back(discRoot);
        bool ok = true;
        if (!d.root.empty()) ok = b.CopyTree(b.Expand(d.root), discRoot);
        for (const FileSpec &f : m.files) {
            if (!ok) break;
            if (f.disc != d.number) continue;
            std::vector<fs::path> inputs;
            for (const std::string &p : f.from) {
                inputs.emplace_back();
                if (!b.ExpandConfined(p, inputs.back())) return 1;
            }
            fs::path base = inputs[0].parent_path();
            if (!f.base.empty() && !b.ExpandConfined(f.base, base)) return 1;
            ok = b.One(KindOf(f.name), data / f.name, inputs, f.options, base);
        }
        for (const std::string &folder : d.shots) {
            if (!ok) break;
            std::vector<fs::path> sources;
            fs::path shots;
            if (!b.ExpandConfined(folder, shots)) return 1;
            for (const auto &e : fs::directory_iterator(shots, ec))
                if (e.path().extension() == ".txt") sources.push_back(e.path());
            if (ec) {
                std::fprintf(stderr, "qvxtool build: %s: cannot read the folder (%s)\n",
                             b.Expand(folder).string().c_str(), ec.message().c_str());
                b.KeepList();
                return 1;
            }
            std::sort(sources.begin(), sources.end());
            for (const fs::path &s : sources) {
                const std::string name = s.stem().string() + ".SHT";
                shotSources[(m.discs.size() > 1 ? "disc " + std::to_string(d.number) + ":" : "") +
                            Upper(name)] = s;
                ok = b.One(Kind::Shot, data / name, {s}, {}, {});
                if (!ok) break;
            }
        }
        std::printf("qvxtool build: disc %d (%s): %d files, %d built, %d up to date\n", d.number,
                    data.string().c_str(), b.built + b.current, b.built, b.current);
        std::fflush(stdout);
        if (!ok) {
            b.KeepList();
            return 1;
        }
    }
    if (!b.RemoveStale()) return 1;
    check::Report r = check::CheckMovie(discFolders);
    for (check::Finding &f : r.findings) NameSource(f, shotSources);
    int warnings = 0;
    for (const check::Finding &f : r.findings) {
        warnings += f.severity == check::Severity::Warning;
        std::printf("qvxtool check: %s\n", check::FormatFinding(f).c_str());
    }
    int shots = 0;
    for (const check::Node &n : r.nodes) shots += n.exists ? 1 : 0;
    std::printf("qvxtool check: %d shots, %d errors, %d warnings\n", shots, r.errors(), warnings);
    return r.errors() ? 1 : 0;
}

}  // namespace tools
