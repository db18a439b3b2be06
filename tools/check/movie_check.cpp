// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/check/movie_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "platform/dos/dos.h"
#include "platform/host/headless/headless_host.h"
#include "platform/machine/exit.h"
#include "platform/machine/machine.h"
#include "platform/soundkit/midi/smf.h"
#include "player/graphics/iff.h"
#include "player/graphics/view.h"
#include "player/services/localise.h"
#include "player/services/services.h"
#include "player/shot/scores.h"
#include "player/shot/shot.h"
#include "player/shot/shot_reader.h"
#include "player/shot/shot_runner.h"
#include "player/sound/sound.h"
#include "player/startup/private/startup_state.h"
#include "player/startup/startup.h"
#include "player/stream/nxl_format.h"
#include "tools/check/script_scan.h"
#include "tools/common/player_limits.h"
#include "tools/iff/render.h"

namespace fs = std::filesystem;

namespace check {

// Counts the findings whose severity is Error. Warnings are left out, so a movie with nothing but
// warnings gives 0.
int Report::errors() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const Finding &f) {
        return f.severity == Severity::Error;
    }));
}

// Builds one line from a finding, leaving out each empty part together with its punctuation. An
// error of kind missing-file in shot INTRO.SHT at "backdrop", with no source, becomes "error
// [missing-file] INTRO.SHT (backdrop): " followed by its text.
std::string FormatFinding(const Finding &f) {
    std::string s = f.source.empty() ? "" : f.source + ": ";
    s += f.severity == Severity::Error ? "error" : "warning";
    s += " [" + f.kind + "]";
    if (!f.shot.empty()) s += " " + f.shot;
    if (!f.where.empty()) s += " (" + f.where + ")";
    s += ": " + f.text;
    return s;
}

namespace {

constexpr int kLastEventType = 18;
constexpr int kStopAbort = 255;               // the user abort: the player closes down
constexpr int kStopEvents = 10;               // stop events 0..9 select digit events
constexpr std::size_t kMaxSongBytes = 65535;  // the song loader's 16-bit size
// Upper limit for the number of backdrop frames that checkAvenues tries one by one.
constexpr int kMaxFrames = 32767;
constexpr int kPointerSpaceW = 320, kPointerSpaceH = 200;  // MouseX, MouseY

// Brings a name to the form used for comparing: upper case, with backslashes. "sub/a.sht" and
// "SUB\A.SHT" both give "SUB\A.SHT", so they share one key in the node and media maps. The cast to
// unsigned char is needed because toupper is undefined for negative char values.
std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// Reads a fixed-size name field that may fill its whole width without a closing zero byte. The
// length is bounded by n, so the copy does not run on into the next field.
std::string FixedText(const char *p, std::size_t n) {
    return std::string(p, strnlen(p, n));
}

// Ties a disc's folder on the host to the drive and path under which the player's own code opens
// its files. The host folder serves to mount the drive and, at the end, to list the shot files.
struct Disc {
    fs::path dataDir;      // host folder of the data directory
    int number = 1;        // disk number
    char drive = 'D';      // DOS drive the folder is mounted on
    std::string dataPath;  // "TORVAn/" or ""
};

// The data directory of a disc folder: a TORVAn child, or the folder itself.
Disc FindDisc(const fs::path &folder, int index) {
    // Without a TORVA name to go by, the position in the list decides: the first folder is disc 1
    // on drive D, the second disc 2 on drive E. The drive follows the position even when a folder
    // name changes the number.
    Disc d;
    d.number = index + 1;
    d.drive = static_cast<char>('D' + index);
    d.dataDir = folder;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty listing instead
    // of an exception, and the defaults above stand.
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        if (!e.is_directory()) continue;
        std::string n = Upper(e.path().filename().string());
        if (n.size() == 6 && n.rfind("TORVA", 0) == 0 &&
            std::isdigit(static_cast<unsigned char>(n[5]))) {
            // A child folder "torva2" gives number 2 and data path "TORVA2/". The path is kept
            // apart from the drive because the drive is mounted one level higher, on the folder
            // that holds the child.
            d.number = n[5] - '0';
            d.dataPath = n + "/";
            d.dataDir = e.path();
            return d;
        }
    }
    // Here the folder given is itself the data directory. Its name can still supply the disc
    // number, but the data path stays empty because the drive is mounted right on it. The path is
    // made absolute first so that "." also yields a real folder name.
    std::string own = Upper(fs::absolute(folder).lexically_normal().filename().string());
    if (own.size() == 6 && own.rfind("TORVA", 0) == 0 &&
        std::isdigit(static_cast<unsigned char>(own[5])))
        d.number = own[5] - '0';
    return d;
}

// Whole file through the player's buffered file layer; false when it cannot be opened.
bool ReadWhole(const char *dosName, std::vector<std::uint8_t> &out) {
    // An empty file still returns true, with out empty, so callers have to test the size before
    // they look at any header bytes.
    FileInfo *fi = bopen(dosName);
    if (!fi) return false;
    out.clear();
    std::uint8_t buf[16384];
    for (;;) {
        int n = bread(fi, buf, sizeof buf);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    bclose(fi);
    return true;
}

// The outcome of checking one media file, kept in the cache for later uses of the same file. An
// empty problem means valid; missing tells a file that could not be opened from one with bad
// contents, and mediaFinding picks the finding's kind by it.
struct MediaResult {
    bool missing = false;
    std::string problem;     // empty: valid
    int frames = 1;          // animations: frames shown
    std::vector<int> stops;  // streams: the stop events its input tables can give
};

// Walks the movie as a graph, with shots as nodes and avenues and script gotos as edges, starting
// from START.SHT on the first disc. Each shot is read with the player's own readers, its media and
// scripts are checked, and new targets go into a queue. Facts that need the whole movie, such as
// variable reads and writes, CD values and redirects, pile up in the members and are judged when
// the queue runs dry or in finish().
class Checker {
  public:
    // The discs are fixed from here on. Pointers and references to them, such as those from
    // discOf(), rely on this vector not growing later.
    explicit Checker(const std::vector<fs::path> &folders) {
        for (std::size_t i = 0; i < folders.size(); ++i)
            discs_.push_back(FindDisc(folders[i], static_cast<int>(i)));
    }

    // Sets up a headless machine, walks the movie on it and then judges what was collected. The
    // report is moved out at the end, so a Checker serves for a single run.
    Report run() {
        vpc::HeadlessHost host;
        vpc::Machine machine(host);
        // The machine has to be current before the drives are mounted, since vpc::dos() takes no
        // machine as an argument.
        vpc::setCurrentMachine(&machine);
        // The drive holds the disc folder; the data directory sits below it.
        for (const Disc &d : discs_)
            vpc::dos().mount(d.drive, {d.dataPath.empty() ? d.dataDir : d.dataDir.parent_path()},
                             "");
        PrepareDisplayOnce();
        ResetLocalisation();
        // The player's code may end the program on input it cannot handle, which shows up here as
        // an exception. That stops the walk, but the findings so far are kept and current_ names
        // the shot being visited at the time.
        try {
            walk();
        } catch (const vpc::ProgramExit &) {
            add(Severity::Error, "player-stopped", current_, "",
                "the player's reader stopped the program");
        }
        // The machine is a local of this method, so the global pointer is cleared before it goes
        // away. finish() then runs without a machine and works from the collected data and the
        // host folders.
        vpc::setCurrentMachine(nullptr);
        finish();
        return std::move(report_);
    }

  private:
    std::vector<Disc> discs_;
    Report report_;
    // Finds a node by disc number and upper-case name. Two discs may hold a shot of the same name,
    // START.SHT for one, so the name alone would not do.
    std::map<std::pair<int, std::string>, int> nodeIndex_;
    // Results by disc number and by kind digit plus upper-case name. A file used both as a
    // backdrop and as a sample is therefore checked once for each kind. Callers hold references
    // into this map, which stay valid as it grows.
    std::map<std::pair<int, std::string>, MediaResult> media_;
    // Nodes still to be visited. A shot enters once, when its node is created, so cycles between
    // shots do not keep the walk going.
    std::deque<int> queue_;
    std::string current_;
    // Score variables over the whole movie.
    std::map<std::string, std::pair<std::string, std::string>> reads_;  // name -> first reader
    std::set<std::string> writes_;
    std::map<int, std::set<std::string>> cdValues_;  // disc -> literal values given to CD
    // An end-of-disk avenue put aside until the queue is empty, because the CD values that decide
    // where it leads may come from scripts of shots not yet visited.
    struct DiscEnd {
        int node, disc;
        std::string where;
        // True when the avenue's own script gives CD a literal value.
        bool ownCD;
        // The literal values of CD from the last script to set it before the
        // avenue: its own, else its shot's; empty: any script of the disc.
        std::set<std::string> last;
    };
    // Comparisons of each variable with a literal, and where the first is.
    std::map<std::string, std::pair<ScriptUse::Comparison, std::string>> comparisons_;
    std::vector<DiscEnd> discEnds_;
    // Set once a shot uses a stream as its backdrop; finish() then counts the stream score
    // variables as written.
    bool streams_ = false;

    void PrepareDisplayOnce() { tools::PrepareDisplay(); }

    void add(Severity s, const std::string &kind, const std::string &shot, const std::string &where,
             const std::string &text) {
        report_.findings.push_back({s, kind, shot, where, text, ""});
    }

    // Finds a disc by number, which need not match its place in the list. Null means that no
    // folder for that disc was given; with two folders of one number the first is taken.
    const Disc *discOf(int number) const {
        for (const Disc &d : discs_)
            if (d.number == number) return &d;
        return nullptr;
    }

    // Points the player's global startup state at one disc. This has to happen before a name is
    // localised and opened, or the file would be looked up on whichever disc was selected last.
    void select(const Disc &d) {
        TheStartup().DataDrive = d.drive;
        std::snprintf(TheStartup().DataPath, sizeof TheStartup().DataPath, "%s",
                      d.dataPath.c_str());
    }

    // The disc number is put in front only when several discs are checked, where a shot name alone
    // could mean more than one shot.
    std::string label(int node) const {
        const Node &n = report_.nodes[node];
        return discs_.size() > 1 ? "disc " + std::to_string(n.disc) + ":" + n.name : n.name;
    }

    // The shot, and the event and avenue or script in it, that first led to a node.
    struct Arrival {
        std::string shot, where;
    };
    std::map<int, Arrival> arrivals_;

    // Returns the index of the node for a name on a disc, creating it at first sight. Creation
    // also queues the shot and records who led to it, so later arrivals leave the first one in
    // place. End nodes are not queued, as no file stands behind them. An index is returned because
    // report_.nodes may move its elements as it grows.
    int node(int disc, const std::string &rawName, bool end = false,
             const std::string &fromShot = "", const std::string &fromWhere = "") {
        std::string name = Upper(rawName);
        auto key = std::make_pair(disc, name);
        auto it = nodeIndex_.find(key);
        if (it != nodeIndex_.end()) return it->second;
        Node n;
        n.name = name;
        n.disc = disc;
        n.end = end;
        report_.nodes.push_back(n);
        int i = static_cast<int>(report_.nodes.size()) - 1;
        nodeIndex_[key] = i;
        if (!fromShot.empty()) arrivals_[i] = {fromShot, fromWhere};
        if (!end) queue_.push_back(i);
        return i;
    }

    // The call flag marks an edge from an avenue with the push option; script gotos and disc
    // changes leave it false.
    void edge(int from, int to, const std::string &lab, bool call = false) {
        report_.edges.push_back({from, to, lab, call});
    }

    // Visits shots until nothing new turns up. Variable gotos and disc ends are resolved only when
    // the queue is empty, because both depend on values gathered from scripts. Either can add
    // shots, which is why an outer loop goes round again; it stops after a round that queues
    // nothing.
    void walk() {
        if (discs_.empty()) return;
        node(discs_[0].number, "START.SHT");
        while (!queue_.empty()) {
            while (!queue_.empty()) {
                int i = queue_.front();
                queue_.pop_front();
                visit(i);
            }
            resolveVariableGotos();
            linkDiscEnds();
        }
    }

    // End-of-disk avenues lead to the next disc's first shot, by the disk number in CD.
    void linkDiscEnds() {
        std::vector<DiscEnd> ends;
        // Takes the pending avenues out of the member, so each one is judged a single time even
        // though this method runs after every drained queue.
        ends.swap(discEnds_);
        for (const DiscEnd &e : ends) {
            const std::set<std::string> &values = e.last.empty() ? cdValues_[e.disc] : e.last;
            bool any = false;
            for (const std::string &v : values) {
                // Text that does not start with a number gives 0, which matches neither a disc nor
                // the test for 2 or 3 below.
                int n = std::atoi(v.c_str());
                if (n == e.disc)
                    add(Severity::Warning, "disk-number", report_.nodes[e.node].name, e.where,
                        "a script sets CD to " + v + ", the disc this avenue is on");
                // An avenue on disc 1 with CD set to "2" gives an edge from "END OF DISK 1" to
                // START.SHT of disc 2, labelled DISK2. If the folder of disc 2 was not given, the
                // value still counts as valid but no edge is drawn.
                if (n == 2 || n == 3) {
                    any = true;
                    int endNode = node(e.disc, "END OF DISK " + std::to_string(e.disc), true);
                    if (discOf(n) && n != e.disc)
                        edge(endNode, node(n, "START.SHT"), "DISK" + std::to_string(n));
                }
            }
            if (!any && !e.ownCD)
                add(Severity::Error, "disk-number", report_.nodes[e.node].name, e.where,
                    "end-of-disk avenue, but no script sets the disk number CD to 2 or 3, so it "
                    "ends the game");
        }
    }

    // Checks a media file once and returns the stored result afterwards. Kind 0 is a picture or
    // animation, 1 a sample, 2 a song and 3 a stream; the digit is part of the key as well.
    MediaResult &media(const Disc &d, const std::string &name, int kind) {
        auto key = std::make_pair(d.number, std::to_string(kind) + Upper(name));
        auto it = media_.find(key);
        if (it != media_.end()) return it->second;
        // The entry is made before the checks and filled in place. References to map elements
        // survive later insertions, so callers may keep the one returned.
        MediaResult &m = media_[key];
        select(d);
        std::string dosName = LocaliseFN(name.c_str());
        std::vector<std::uint8_t> bytes;
        if (!ReadWhole(dosName.c_str(), bytes)) {
            m.missing = true;
            m.problem = "missing (looked for " + dosName + ")";
            return m;
        }
        switch (kind) {
            case 0:
                checkPicture(dosName, bytes, m);
                break;
            case 1:
                checkSample(dosName, m);
                break;
            case 2:
                checkSong(bytes, m);
                break;
            case 3:
                checkStream(bytes, m);
                break;
        }
        return m;
    }

    // Has the player's own reader load the file and takes a null view as failure. The form type
    // sits in bytes 8 to 11, after "FORM" and the size, hence the minimum of 12 bytes before
    // looking. A file that does not begin with FORM goes on to the reader, and PictureFileProblem
    // then adds a reason if it has one.
    static void checkPicture(const std::string &dosName, const std::vector<std::uint8_t> &bytes,
                             MediaResult &m) {
        // The reader walks any IFF; only an ILBM or an ANIM is a picture.
        if (bytes.size() >= 12 && !std::memcmp(bytes.data(), "FORM", 4) &&
            std::memcmp(&bytes[8], "ILBM", 4) && std::memcmp(&bytes[8], "ANIM", 4)) {
            m.problem = "an IFF " + std::string(reinterpret_cast<const char *>(&bytes[8]), 4) +
                        " file, not a picture (FORM ILBM) or animation (FORM ANIM)";
            return;
        }
        FileInfo *fi = bopen(dosName.c_str());
        ViewPtr v = fi ? ReadIFF(fi) : nullptr;
        if (fi) bclose(fi);
        if (!v) {
            m.problem = "not a picture or animation the player can read";
            if (std::string why = tools::PictureFileProblem(bytes); !why.empty())
                m.problem += ": " + why;
            return;
        }
        // Anything but an animation of type 1 with a positive count is taken as one frame. The
        // number has to be read before the view is disposed of.
        m.frames = v->AnimType == 1 && v->NumAnim > 0 ? v->NumAnim : 1;
        DisposeView(v);
    }

    // A length of 0 stands for failure here, whether the file did not open or the reader found no
    // sample in it. A readable sample is then held against the player's size limit.
    static void checkSample(const std::string &dosName, MediaResult &m) {
        FileInfo *fi = bopen(dosName.c_str());
        std::uint16_t rate = 0;
        std::uint32_t len = fi ? ReadIFF8SVX(fi, &rate) : 0;
        if (fi) bclose(fi);
        if (len == 0)
            m.problem = "not an 8SVX sample the player can read";
        else if (len > static_cast<std::uint32_t>(kMaxSampleBytes))
            m.problem = "sample of " + std::to_string(len) + " bytes, longer than the " +
                        std::to_string(kMaxSampleBytes) + " the player holds";
    }

    static void checkSong(const std::vector<std::uint8_t> &bytes, MediaResult &m) {
        // The size is tested before parsing, so a song of 65536 bytes is reported as too long even
        // if it is well-formed MIDI.
        if (bytes.size() > kMaxSongBytes) {
            m.problem = "song of " + std::to_string(bytes.size()) + " bytes, longer than the " +
                        std::to_string(kMaxSongBytes) + " the player loads";
            return;
        }
        vpc::MidiSong song;
        vpc::SmfError e = vpc::parseSmf(bytes, song);
        if (e != vpc::SmfError::None)
            m.problem = std::string("not a MIDI song: ") + vpc::smfErrorText(e);
    }

    // Steps through the screens of a stream and collects the stop events its input tables can
    // give. The caller matches these against the shot's digit events.
    static void checkStream(const std::vector<std::uint8_t> &bytes, MediaResult &m) {
        nxl::Bytes b(bytes);
        if (bytes.size() < nxl::kHeaderBytes ||
            (std::memcmp(&bytes[nxl::kVersion], nxl::kVersion1, 4) &&
             std::memcmp(&bytes[nxl::kVersion], nxl::kVersion2, 4))) {
            m.problem = "not an NXL stream (no NXL1 or NXL2 screen header)";
            return;
        }
        std::set<int> stops{0};  // the end frame (or the file's end) stops with 0
        std::size_t pos = nxl::kHeaderBytes;
        while (pos + nxl::kHeaderBytes <= bytes.size()) {
            std::uint8_t type = nxl::get8(b, pos + nxl::kType);
            if (type == nxl::kEnd) break;
            std::size_t size = nxl::get32(b, pos + nxl::kSize);
            // Input and bar screens take up just a header, whatever their size field says. Raising
            // a smaller size to a full header also guarantees that pos moves forward, so a size of
            // 0 cannot keep the loop in place.
            if (type == nxl::kInput || type == nxl::kBar || size < nxl::kHeaderBytes)
                size = nxl::kHeaderBytes;
            if (type == nxl::kInput)
                for (std::size_t e = 0; e < nxl::kInputEntries; ++e) {
                    std::size_t at = pos + nxl::kInputEvents + e * nxl::kInputEntryBytes;
                    // The low four bits of the entry type decide: a value of 2 means the code is a
                    // stop event. An entry with type 0x12 and code 3 adds 3, so the set becomes 0
                    // and 3.
                    if ((nxl::get8(b, at + nxl::kInpType) & 0x0F) == 2)
                        stops.insert(nxl::get8(b, at + nxl::kInpCode));
                }
            pos += size;
        }
        // The abort closes the player instead of selecting an event, so the shot needs no event to
        // match it.
        stops.erase(kStopAbort);
        m.stops.assign(stops.begin(), stops.end());
    }

    // Reports a bad file at each place that uses it, although media() reads it only once. The
    // optional out pointer hands back the stored result, which checkShot uses for the frame count
    // and the stops.
    void mediaFinding(const Disc &d, const std::string &shot, const std::string &where,
                      const std::string &what, const std::string &name, int kind,
                      MediaResult **out = nullptr) {
        MediaResult &m = media(d, name, kind);
        if (out) *out = &m;
        if (!m.problem.empty())
            add(Severity::Error, m.missing ? "missing-file" : "invalid-file", shot, where,
                what + " " + name + ": " + m.problem);
    }

    // Scans one score script and spreads what it finds over the movie-wide tables: variables read,
    // written and compared, literal values, and goto targets. A missing script is fine and adds
    // nothing. The edge label also carries meaning: exactly "script" marks a shot's own script,
    // while avenue scripts come with a longer label.
    void useScript(const std::uint8_t *data, std::size_t size, const std::string &shot,
                   const std::string &where, int disc, int from, const std::string &edgeLabel,
                   std::set<std::string> *cd = nullptr) {
        if (!data || size == 0) return;
        ScriptUse u = ScanScript(data, size);
        if (u.truncated)
            add(Severity::Error, "invalid-script", shot, where,
                "score script without its end byte 0xFF");
        // Keeps the first reader, so a variable that is never written is reported at one place
        // instead of at each use.
        for (const std::string &r : u.reads)
            if (!reads_.count(r)) reads_[r] = {shot, where};
        for (const std::string &w : u.writes) writes_.insert(w);
        for (const ScriptUse::Comparison &c : u.comparisons)
            comparisons_.emplace(c.variable, std::make_pair(c, where));
        for (const auto &[name, value] : u.literals) {
            if (name == "CD") {
                cdValues_[disc].insert(value);
                // The caller's own set records which script gave CD its value, so an end-of-disk
                // avenue can prefer its nearest script over the values of the whole disc.
                if (cd) cd->insert(value);
            }
            literalValues_[name].insert(value);
        }
        // An empty target or "0" names no shot and makes no edge.
        for (const std::string &g : u.gotoTargets)
            if (!g.empty() && g != "0") edge(from, node(disc, g, false, shot, where), edgeLabel);
        // Redirects are recorded just for the shot's own script. findRedirectLoops follows this
        // map, which holds at most one target per shot.
        if (edgeLabel == "script" && !u.alwaysGoesTo.empty())
            forcedRedirect_[from] = node(disc, u.alwaysGoesTo, false, shot, where);
        if (edgeLabel == "script" && u.alwaysRedirects) redirects_.insert(from);
        // The shot is known only as a variable here, so the goto waits until the movie's literal
        // values have been collected.
        for (const std::string &v : u.gotoVariables)
            varGotos_.push_back({from, disc, v, edgeLabel + " $" + v, shot, where});
    }

    // Shots whose own script always redirects, and where to when it is one shot.
    std::map<int, int> forcedRedirect_;
    std::set<int> redirects_;

    // A chain of redirects that comes back to a shot of its own: the player
    // goes round it for ever before any shot takes input.
    void findRedirectLoops() {
        // Shots already followed from an earlier start. A chain that runs into one of them stops
        // there, so a loop is reported once and not again from each of its members.
        std::set<int> done;
        for (const auto &entry : forcedRedirect_) {
            std::vector<int> path;
            // Position of each shot in the current path. Meeting a shot again tells where the loop
            // begins: with A to B, B to C and C to B, the path is A, B, C and B stands at 1, so
            // the text reads "B -> C -> B" without A.
            std::map<int, std::size_t> at;
            int n = entry.first;
            bool ends = false;  // the chain reaches a shot that does not always redirect
            while (!done.count(n) && !at.count(n)) {
                at[n] = path.size();
                path.push_back(n);
                auto it = forcedRedirect_.find(n);
                if (it == forcedRedirect_.end()) {
                    // The last shot of the chain is already in the position map by now. Without
                    // this flag it would pass the test below and be reported as a loop onto
                    // itself.
                    ends = true;
                    break;
                }
                n = it->second;
            }
            if (!ends && at.count(n) && !done.count(n)) {
                std::string chain;
                for (std::size_t i = at[n]; i < path.size(); ++i) chain += label(path[i]) + " -> ";
                chain += label(n);
                add(Severity::Error, "redirect-loop", label(n), "shot script",
                    "the shot scripts always redirect round " + chain + ": the player follows " +
                        std::to_string(kMaxShotRedirects) +
                        " redirects without stopping for input, then ends with \"Failed to find "
                        "data files.\"");
            }
            done.insert(path.begin(), path.end());
        }
    }

    // A goto whose shot is a variable's value: every literal the movie gives that variable.
    struct VariableGoto {
        int from, disc;
        std::string variable, label, shot, where;
    };
    std::vector<VariableGoto> varGotos_;
    // Pairs of shots already joined by a variable goto. The gotos are gone through again in every
    // round, and this keeps the same edge from being added each time.
    std::set<std::pair<int, int>> varEdges_;
    // Literal values given to each variable by any script of the movie, on any disc.
    std::map<std::string, std::set<std::string>> literalValues_;

    // Tries each stored value as a shot name on the disc where the goto stands. If scripts give a
    // variable NEXT the values "A.SHT" and "0", the goto leads to A.SHT alone, since "0" names no
    // shot. New names are queued by node(), and gotos are kept because later shots may add further
    // values.
    void resolveVariableGotos() {
        for (std::size_t i = 0; i < varGotos_.size(); ++i) {
            VariableGoto g = varGotos_[i];
            for (const std::string &v : literalValues_[g.variable]) {
                if (v.empty() || v == "0") continue;
                int to =
                    node(g.disc, v, false, g.shot, g.where + " ($" + g.variable + " = " + v + ")");
                if (varEdges_.insert({g.from, to}).second) edge(g.from, to, g.label);
            }
        }
    }

    // Reads one shot from its disc and checks it. The name is copied out of the node, and the node
    // is reached by index throughout, because checking the shot can add nodes and move the vector.
    void visit(int idx) {
        const Disc *dp = discOf(report_.nodes[idx].disc);
        if (!dp) return;
        const Disc &d = *dp;
        std::string name = report_.nodes[idx].name;
        std::string shotName = label(idx);
        current_ = shotName;
        // Set before the file is opened; finish() lists shot files without this mark as
        // unreachable.
        report_.nodes[idx].reached = true;
        select(d);
        std::string dosName = LocaliseFN(name.c_str());
        std::vector<std::uint8_t> bytes;
        if (!ReadWhole(dosName.c_str(), bytes)) {
            // A missing shot is blamed on the avenue or script that first led to it. The opening
            // START.SHT of a disc has no such arrival, so the finding carries its own name.
            auto from = arrivals_.find(idx);
            if (from != arrivals_.end())
                add(Severity::Error, "missing-shot", from->second.shot, from->second.where,
                    "shot file " + shotName + " missing (looked for " + dosName + ")");
            else
                add(Severity::Error, "missing-shot", shotName, "",
                    "shot file missing (looked for " + dosName + ")");
            return;
        }
        report_.nodes[idx].exists = true;
        // The reader takes any bytes for a shot; only a FORM QVX4 is one.
        if (bytes.size() < 12 || std::memcmp(bytes.data(), "FORM", 4) ||
            std::memcmp(&bytes[8], "QVX4", 4)) {
            add(Severity::Error, "unreadable-shot", shotName, "",
                "not a shot file (no FORM QVX4), the player cannot read it");
            return;
        }
        Shot *s = OpenShot(name.c_str());
        if (!s) {
            add(Severity::Error, "unreadable-shot", shotName, "",
                "the player cannot read this shot file");
            return;
        }
        checkShot(*s, d, idx, shotName);
        FreeShot(s);
    }

    // Checks a loaded shot in an order that matters. The shot script comes first, since it decides
    // the redirect mark and the CD values used further down. The backdrop follows, because its
    // frame count and stop events feed the event and avenue checks.
    void checkShot(const Shot &s, const Disc &d, int idx, const std::string &shot) {
        std::set<std::string> shotCD;
        useScript(s.Score, s.ScoreLen, shot, "shot script", d.number, idx, "script", &shotCD);
        // A shot without events is acceptable if its script always redirects, as the player then
        // leaves without any event. The mark tested here has just been set by useScript.
        if (!s.Events && !redirects_.count(idx))
            add(Severity::Warning, "no-events", shot, "",
                "the shot has no events: nothing the user does and no time-out leads on, so "
                "the player waits here for ever");

        std::string back =
            FixedText(reinterpret_cast<const char *>(s.Gr.gr_BackDrop), kLongNameLen);
        bool stream = s.Gr.gr_BackDropType == 2 || back.find(".NXL") != std::string::npos;
        int frames = 1;
        std::vector<int> stops;
        if (back.empty()) {
            add(Severity::Error, "missing-file", shot, "backdrop", "the shot names no backdrop");
        } else {
            MediaResult *m = nullptr;
            mediaFinding(d, shot, "backdrop", stream ? "stream" : "backdrop", back, stream ? 3 : 0,
                         &m);
            // The frame count and stops are taken only from a valid file. A broken backdrop leaves
            // one frame and no stops, which avoids follow-up findings about events.
            if (m && m->problem.empty()) {
                if (!stream && s.Gr.gr_BackDropType == 1) frames = m->frames;
                if (stream) stops = m->stops;
            }
        }
        if (stream) streams_ = true;
        if (s.Samp.sa_AudioType == 1 || s.Samp.sa_AudioType == 2) {
            mediaFinding(d, shot, "sample", "sample", FixedText(s.Samp.sa_FileName, kLongNameLen),
                         1);
            unplayedSample(s.Samp, shot, "sample");
        }
        if (s.FM.fm_Action == 1)
            mediaFinding(d, shot, "song", "song", FixedText(s.FM.fm_FileName, kLongNameLen), 2);

        std::int8_t mode = s.In.ic_InputType;
        // Modes 1 and 5 are the pointer. Of the others, those with bit 2 set are cursor modes,
        // such as 2 or 3, and what remains, such as 0 or 4, is keypad.
        bool pointer = mode == 1 || mode == 5;
        bool cursor = !pointer && (mode & 2);
        bool keypad = !pointer && !cursor;

        // Events a stream's stop selects are scheduled, like time-outs.
        std::set<const EventList *> scheduled;
        for (int k : stops) {
            if (k >= kStopEvents) {
                add(Severity::Error, "stream-stop", shot, "stream " + back,
                    "stop event " + std::to_string(k) + " selects no event (only 0 to 9 do)");
                continue;
            }
            // Stop k belongs to the event of type k + 2, so stop 3 needs type 5, "digit 3". The
            // loop does not end at a match, so the last such event wins. A valid stream has stop 0
            // in its set, so its shot needs a "digit 0" event.
            const EventList *found = nullptr;
            for (const EventList *e = s.Events; e; e = e->NextEv)
                if (e->Ev.ev_EventType == k + 2) found = e;
            if (found)
                scheduled.insert(found);
            else
                add(Severity::Error, "stream-stop", shot, "stream " + back,
                    "stop event " + std::to_string(k) + " has no matching event (digit " +
                        std::to_string(k) + ", type " + std::to_string(k + 2) + ")");
        }

        int evNum = 0;
        std::map<int, int> firstOfType;
        for (const EventList *e = s.Events; e; e = e->NextEv) {
            ++evNum;
            int type = e->Ev.ev_EventType;
            std::string where = "event " + std::to_string(evNum) + " " + EventName(type);
            // Keys, digits and cancel take the first event of their type; a
            // stream's stop takes the last digit event, and time-outs all run.
            const bool input = type >= 1 && type <= kLastEventType && type != 14 && type != 12 &&
                               type != 13 && !(stream && type >= 2 && type <= 11);
            if (auto first = firstOfType.find(type); input && first != firstOfType.end()) {
                add(Severity::Warning, "second-event", shot, where,
                    "a second " + EventName(type) + " event: the player always takes the first (" +
                        "event " + std::to_string(first->second) +
                        "), so this one never fires and nothing it leads to is reached from it");
                // The avenues of a shadowed event are skipped, so their targets are not queued
                // from here. A shot that nothing else leads to then shows up as unreachable.
                continue;
            }
            firstOfType.emplace(type, evNum);
            if (type < 0 || type > kLastEventType || type == 12 || type == 13)
                add(Severity::Error, "event-type", shot, where,
                    "no input produces events of this type");
            else if (type >= 15 && !keypad)
                add(Severity::Error, "event-type", shot, where,
                    "direction keys fire events only in keypad mode; this shot's input mode is " +
                        std::to_string(mode));
            if (type == 14) scheduled.insert(e);
            if (type == 0) checkHotSpot(*e, shot, where, keypad);
            if (!e->Avenues)
                add(Severity::Warning, "no-avenue", shot, where,
                    "the event has no avenue and does nothing");
            // The last flags tell whether this event is scheduled, by a time-out or a stream stop,
            // since a scheduled event may fall back to its first avenue, and which CD values the
            // shot script set.
            checkAvenues(*e, d, idx, shot, where, frames, stream, scheduled.count(e) != 0, shotCD);
        }
    }

    // Command 0 leaves the sound as it is: the sample named is never started.
    void unplayedSample(const Sample &sa, const std::string &shot, const std::string &where) {
        if (sa.sa_AudioComm != 0) return;
        add(Severity::Warning, "unplayed-sample", shot, where,
            "sample " + FixedText(sa.sa_FileName, kLongNameLen) +
                " has command 0 (none), which leaves the sound as it is, so nothing ever plays "
                "it; use command stop (2) or wait (1)");
    }

    static std::string EventName(int type) {
        switch (type) {
            case 0:
                return "hotspot";
            case 1:
                return "cancel";
            case 14:
                return "timeout";
            case 15:
                return "up";
            case 16:
                return "down";
            case 17:
                return "left";
            case 18:
                return "right";
            default:
                if (type >= 2 && type <= 11) return "digit " + std::to_string(type - 2);
                return "type " + std::to_string(type);
        }
    }

    // Checks a hot spot's polygon, its stored bounds and its place on the screen. In keypad mode a
    // missing polygon and a place off the screen are accepted, but a polygon that is present must
    // still have an area and matching bounds.
    void checkHotSpot(const EventList &e, const std::string &shot, const std::string &where,
                      bool keypad) {
        int n = e.Points ? e.PointCount : 0;
        if (n == 0) {
            if (!keypad)
                add(Severity::Error, "hotspot", shot, where,
                    "hot spot without a polygon can never be selected");
            return;
        }
        long area2 = 0;
        int minX = e.Points[0].x, maxX = minX, minY = e.Points[0].y, maxY = minY;
        for (int i = 0; i < n; ++i) {
            const Point &a = e.Points[i], &b = e.Points[(i + 1) % n];
            // Sums the cross products along the edges, which gives twice the signed area; the
            // modulo above closes the polygon. The points (0,0), (10,0) and (10,5) add 0, 50 and
            // 0, so the area is 25. The sign depends only on the drawing direction, so just zero
            // counts as degenerate.
            area2 += static_cast<long>(a.x) * b.y - static_cast<long>(b.x) * a.y;
            minX = std::min<int>(minX, a.x);
            maxX = std::max<int>(maxX, a.x);
            minY = std::min<int>(minY, a.y);
            maxY = std::max<int>(maxY, a.y);
        }
        if (n < 3 || area2 == 0)
            add(Severity::Error, "hotspot", shot, where,
                "degenerate polygon (" + std::to_string(n) + " points, no area)");
        if (e.Ev.ev_MinX != minX || e.Ev.ev_MinY != minY || e.Ev.ev_MaxX != maxX ||
            e.Ev.ev_MaxY != maxY)
            add(Severity::Error, "hotspot", shot, where,
                "bounds (" + std::to_string(e.Ev.ev_MinX) + "," + std::to_string(e.Ev.ev_MinY) +
                    ")-(" + std::to_string(e.Ev.ev_MaxX) + "," + std::to_string(e.Ev.ev_MaxY) +
                    ") do not match the points' (" + std::to_string(minX) + "," +
                    std::to_string(minY) + ")-(" + std::to_string(maxX) + "," +
                    std::to_string(maxY) + ")");
        // Hot spots are in the mouse pointer's 320 x 200 space whatever the picture's mode.
        if (!keypad && (maxX < 0 || maxY < 0 || minX >= kPointerSpaceW || minY >= kPointerSpaceH))
            add(Severity::Error, "hotspot", shot, where,
                "polygon (" + std::to_string(minX) + "," + std::to_string(minY) + ")-(" +
                    std::to_string(maxX) + "," + std::to_string(maxY) +
                    ") lies outside the pointer's 320 x 200 space, which hot spots use in every "
                    "mode: the mouse cannot reach it and no cursor box shows on it");
    }

    // Frames count from 1 and the mask starts at the highest bit of its first byte. Frame 10 gives
    // byte 1 and r = 1, so bit 6 of the second byte decides. An avenue without a mask is active on
    // every frame, and so it is on frames past the end of its mask.
    static bool ActiveOn(const AveList &a, int frame) {
        if (!a.ActiveFrames) return true;
        int b = (frame - 1) / 8, r = (frame - 1) % 8;
        if (b >= a.ActFLen) return true;
        return (a.ActiveFrames[b] >> (7 - r)) & 1;
    }

    static std::string AvenueName(int type) {
        switch (type) {
            case kAvGoTo:
                return "goto";
            case kAvNothing:
                return "nothing";
            case kAvReturn:
                return "return";
            case kAvEndOfDisk:
                return "end-of-disk";
            case kAvEndOfGame:
                return "end-of-game";
            default:
                return "type " + std::to_string(type);
        }
    }

    // Checks each avenue of an event for whether it can be chosen, for its sample, song and
    // script, and for where it leads. It adds the graph edges and, through node(), the shots to
    // visit next.
    void checkAvenues(const EventList &e, const Disc &d, int idx, const std::string &shot,
                      const std::string &evWhere, int frames, bool stream, bool scheduled,
                      const std::set<std::string> &shotCD) {
        // A stream counts as one frame. The clamp keeps at least one frame, so the loops below
        // run, and sets an upper bound on their work.
        int shownFrames = stream ? 1 : std::clamp(frames, 1, kMaxFrames);
        // Frames on which no active avenue has a chance: a scheduled event then takes its first
        // avenue.
        bool fallbackUsed = false;
        if (scheduled)
            for (int f = 1; f <= shownFrames && !fallbackUsed; ++f) {
                // Adds up the chances of the avenues active on this frame. With a single avenue of
                // chance 50 masked to frames 1 to 8 of a 10-frame animation, frame 9 gives 0, so
                // the first avenue can be taken as a fallback.
                int total = 0;
                for (const AveList *a = e.Avenues; a; a = a->NextAv)
                    if (ActiveOn(*a, f)) total += a->Av.eav_Chance;
                if (total <= 0) fallbackUsed = true;
            }
        int num = 0;
        for (const AveList *a = e.Avenues; a; a = a->NextAv) {
            ++num;
            int type = a->Av.eav_AvenueType;
            std::string file = FixedText(a->Av.eav_FileName, kNameLen);
            std::string where = evWhere + ", avenue " + std::to_string(num) + " " +
                                AvenueName(type) + (file.empty() ? "" : " " + file);
            // The first avenue is spared the "never-chosen" checks when some frame falls back to
            // it, since it can then be taken even with chance 0.
            bool fallback = fallbackUsed && a == e.Avenues;
            bool activeSomewhere = false;
            for (int f = 1; f <= shownFrames && !activeSomewhere; ++f)
                activeSomewhere = ActiveOn(*a, f);
            if (!fallback) {
                if (a->Av.eav_Chance <= 0)
                    add(Severity::Error, "never-chosen", shot, where,
                        "chance " + std::to_string(a->Av.eav_Chance) +
                            (scheduled && a == e.Avenues ? " and other avenues always have a chance"
                                                         : " and no time-out falls back to it") +
                            ", so it is never chosen");
                else if (!activeSomewhere)
                    add(Severity::Error, "never-chosen", shot, where,
                        "active only on frames beyond the backdrop's " +
                            std::to_string(shownFrames) +
                            (shownFrames == 1 ? " frame" : " frames"));
            }
            std::string lab = EventName(e.Ev.ev_EventType) + ": " + AvenueName(type);
            bool push = a->Av.eav_AvenueOptions & kAvOptPush;
            if (a->Samp && (a->Samp->sa_AudioType == 1 || a->Samp->sa_AudioType == 2)) {
                mediaFinding(d, shot, where, "sample",
                             FixedText(a->Samp->sa_FileName, kLongNameLen), 1);
                unplayedSample(*a->Samp, shot, where);
            }
            if (a->FM && a->FM->fm_Action == 1)
                mediaFinding(d, shot, where, "song", FixedText(a->FM->fm_FileName, kLongNameLen),
                             2);
            std::set<std::string> ownCD;
            // The script is scanned before the switch because the end-of-disk case needs the CD
            // values found in it.
            useScript(a->Score, a->ScoreLen, shot, where, d.number, idx, lab + " script", &ownCD);
            switch (type) {
                case kAvGoTo:
                    if (file.empty())
                        add(Severity::Error, "missing-shot", shot, where,
                            "goto avenue without a shot file name");
                    else
                        edge(idx, node(d.number, file, false, shot, where), lab, push);
                    break;
                case kAvEndOfDisk:
                    // Each disc has one end node, shared by its end-of-disk avenues. The link
                    // onward to another disc is added later by linkDiscEnds.
                    edge(idx, node(d.number, "END OF DISK " + std::to_string(d.number), true), lab);
                    discEnds_.push_back(
                        {idx, d.number, where, !ownCD.empty(), ownCD.empty() ? shotCD : ownCD});
                    break;
                case kAvEndOfGame:
                    // Disc number 0 gives the whole movie a single end node, whichever disc the
                    // avenue is on.
                    edge(idx, node(0, "END OF GAME", true), lab);
                    break;
                default:
                    break;
            }
        }
    }

    // Judges what can be told only after the walk: redirect loops, shot files that were not
    // reached, and score variables that are read without being written.
    void finish() {
        findRedirectLoops();
        // Shot files in the data directories that nothing reaches.
        for (const Disc &d : discs_) {
            std::error_code ec;
            std::vector<std::string> names;
            for (const auto &e : fs::directory_iterator(d.dataDir, ec)) {
                std::string n = Upper(e.path().filename().string());
                if (e.is_regular_file() && n.size() > 4 && n.compare(n.size() - 4, 4, ".SHT") == 0)
                    names.push_back(n);
            }
            // Directory order depends on the host's file system; sorting keeps the report the same
            // from one host to another.
            std::sort(names.begin(), names.end());
            for (const std::string &n : names) {
                auto it = nodeIndex_.find({d.number, n});
                if (it != nodeIndex_.end() && report_.nodes[it->second].reached) continue;
                Node node;
                node.name = n;
                node.disc = d.number;
                node.exists = true;
                // The file still gets a node, so it appears in the graph, but without edges and
                // with its reached mark unset.
                report_.nodes.push_back(node);
                add(Severity::Error, "unreachable",
                    discs_.size() > 1 ? "disc " + std::to_string(d.number) + ":" + n : n, "",
                    "no avenue or script leads to this shot");
            }
        }
        if (streams_)
            for (int i = 0; i < 10; ++i) writes_.insert("NXL-SCORE" + std::to_string(i));
        for (const auto &[name, reader] : reads_) {
            if (writes_.count(name)) continue;
            std::string text =
                "score variable " + name + " is read but never written (it is always 0)";
            // What a comparison with it then always gives, as the player compares.
            if (auto c = comparisons_.find(name); c != comparisons_.end()) {
                const ScriptUse::Comparison &cmp = c->second.first;
                const std::string lit = cmp.literal;
                // Puts "0" in the place of the unwritten variable and asks the player's own
                // comparison for the result. The operand order is kept because it matters for >
                // and <: a script testing $N > "5" is evaluated as "0" > "5", and "5" > $N as "5"
                // > "0".
                const bool result = cmp.variableFirst ? EvalROp("0", cmp.op, lit.c_str())
                                                      : EvalROp(lit.c_str(), cmp.op, "0");
                const std::string var = "$" + name, quoted = "\"" + lit + "\"";
                const char *op = cmp.op == kROpEq   ? "=="
                                 : cmp.op == kROpNe ? "!="
                                 : cmp.op == kROpGt ? ">"
                                                    : "<";
                text += ", so " + (cmp.variableFirst ? var : quoted) + " " + op + " " +
                        (cmp.variableFirst ? quoted : var) + " (" + c->second.second +
                        ") is always " + (result ? "true" : "false");
            }
            add(Severity::Error, "never-written", reader.first, reader.second, text);
        }
    }
};

}  // namespace

// The order of the folders matters: the walk begins at START.SHT of the first one, and drives are
// assigned from D upward in list order. An empty list gives an empty report.
Report CheckMovie(const std::vector<fs::path> &discs) {
    Checker c(discs);
    return c.run();
}

}  // namespace check
