#include "tools/midi/smf_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/soundkit/midi/smf.h"

namespace qvxtool {
namespace {

struct Event {
    std::uint32_t tick;
    int order;  // note-offs first at equal ticks, then file order
    std::vector<std::uint8_t> bytes;
};
struct Track {
    std::vector<Event> events;
    std::uint32_t end = 0;
};

void varLen(std::vector<std::uint8_t> &o, std::uint32_t v) {
    std::uint8_t b[5];
    int n = 0;
    b[n++] = v & 0x7F;
    while (v >>= 7) b[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
    while (n) o.push_back(b[--n]);
}
void be(std::vector<std::uint8_t> &o, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) o.push_back((v >> (8 * i)) & 0xFF);
}

std::vector<std::uint8_t> trackBytes(Track t) {
    std::stable_sort(t.events.begin(), t.events.end(), [](const Event &a, const Event &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> o;
    std::uint32_t now = 0;
    std::uint8_t running = 0;
    for (const auto &e : t.events) {
        varLen(o, e.tick - now);
        now = e.tick;
        std::size_t from = 0;
        if (e.bytes[0] < 0xF0) {
            if (e.bytes[0] == running) from = 1;
            running = e.bytes[0];
        } else {
            running = 0;
        }
        o.insert(o.end(), e.bytes.begin() + static_cast<long>(from), e.bytes.end());
    }
    varLen(o, std::max(now, t.end) - now);
    o.insert(o.end(), {0xFF, 0x2F, 0x00});
    return o;
}

}  // namespace

bool makeSmf(std::string_view text, std::vector<std::uint8_t> &out, std::string &error) {
    int format = 1, division = 96, lineNo = 0, order = 0;
    std::vector<Track> tracks(1);
    bool explicitTrack = false;
    std::istringstream in{std::string(text)};
    std::string line;
    auto fail = [&](const std::string &what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string op;
        if (!(words >> op)) continue;
        std::vector<long> n;
        for (long v; words >> v;) n.push_back(v);
        if (!words.eof()) return fail("expected numbers after '" + op + "'");
        auto need = [&](std::size_t k) { return n.size() == k; };
        auto in7 = [](long v) { return v >= 0 && v <= 127; };
        auto chan = [](long v) { return v >= 0 && v <= 15; };
        Track &t = tracks.back();
        auto add = [&](long tick, std::vector<std::uint8_t> bytes, int pri = 1) {
            t.events.push_back(
                {static_cast<std::uint32_t>(tick), pri * 1000000 + order++, std::move(bytes)});
        };
        if (!n.empty() && (n[0] < 0 || n[0] > 0x0FFFFFFF) && op != "format" && op != "division")
            return fail("tick out of range");
        if (op == "format" && need(1) && (n[0] == 0 || n[0] == 1)) {
            format = static_cast<int>(n[0]);
        } else if (op == "division" && need(1) && n[0] > 0 && n[0] < 0x8000) {
            division = static_cast<int>(n[0]);
        } else if (op == "tempo" && need(2) && n[1] > 0 && n[1] < 0x1000000) {
            tracks.front().events.push_back(
                {static_cast<std::uint32_t>(n[0]),
                 1000000 + order++,
                 {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(n[1] >> 16),
                  static_cast<std::uint8_t>(n[1] >> 8), static_cast<std::uint8_t>(n[1])}});
        } else if (op == "track" && need(0)) {
            if (format == 0) return fail("a format 0 file has one track");
            if (explicitTrack) tracks.emplace_back();
            explicitTrack = true;
        } else if (op == "program" && need(3) && chan(n[1]) && in7(n[2])) {
            add(n[0], {static_cast<std::uint8_t>(0xC0 | n[1]), static_cast<std::uint8_t>(n[2])});
        } else if (op == "note" && need(5) && chan(n[1]) && in7(n[2]) && in7(n[3]) && n[3] > 0 &&
                   n[4] >= 0 && n[4] <= 0x0FFFFFFF) {
            auto ch = static_cast<std::uint8_t>(n[1]);
            auto key = static_cast<std::uint8_t>(n[2]);
            add(n[0], {static_cast<std::uint8_t>(0x90 | ch), key, static_cast<std::uint8_t>(n[3])});
            add(n[0] + n[4], {static_cast<std::uint8_t>(0x80 | ch), key, 0x40}, 0);
        } else if (op == "cc" && need(4) && chan(n[1]) && in7(n[2]) && in7(n[3])) {
            add(n[0], {static_cast<std::uint8_t>(0xB0 | n[1]), static_cast<std::uint8_t>(n[2]),
                       static_cast<std::uint8_t>(n[3])});
        } else if (op == "bend" && need(3) && chan(n[1]) && n[2] >= -8192 && n[2] <= 8191) {
            long v = n[2] + 8192;
            add(n[0], {static_cast<std::uint8_t>(0xE0 | n[1]), static_cast<std::uint8_t>(v & 0x7F),
                       static_cast<std::uint8_t>(v >> 7)});
        } else if (op == "end" && need(1)) {
            t.end = std::max(t.end, static_cast<std::uint32_t>(n[0]));
        } else {
            return fail("cannot read '" + line + "'");
        }
    }
    out.clear();
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    be(out, 6, 4);
    be(out, static_cast<std::uint32_t>(format), 2);
    be(out, static_cast<std::uint32_t>(tracks.size()), 2);
    be(out, static_cast<std::uint32_t>(division), 2);
    for (auto &t : tracks) {
        auto body = trackBytes(t);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        be(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return true;
}

namespace {
bool readAll(const char *path, std::vector<std::uint8_t> &out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return true;
}
}  // namespace

int midiCommand(int argc, char **argv) {
    std::string sub = argc > 1 ? argv[1] : "";
    std::vector<std::uint8_t> in;
    if ((sub == "make" && argc == 4) || (sub == "dump" && argc == 3)) {
        if (!readAll(argv[2], in)) {
            std::fprintf(stderr, "qvxtool midi: cannot read %s\n", argv[2]);
            return 1;
        }
    }
    if (sub == "make" && argc == 4) {
        std::vector<std::uint8_t> smf;
        std::string err;
        if (!makeSmf({reinterpret_cast<const char *>(in.data()), in.size()}, smf, err)) {
            std::fprintf(stderr, "qvxtool midi: %s: %s\n", argv[2], err.c_str());
            return 1;
        }
        std::string tmp = std::string(argv[3]) + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char *>(smf.data()),
                    static_cast<std::streamsize>(smf.size()));
            if (!f) {
                std::fprintf(stderr, "qvxtool midi: cannot write %s\n", argv[3]);
                return 1;
            }
        }
        if (std::rename(tmp.c_str(), argv[3]) != 0) {
            std::fprintf(stderr, "qvxtool midi: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (sub == "dump" && argc == 3) {
        vpc::MidiSong song;
        if (auto e = vpc::parseSmf(in, song); e != vpc::SmfError::None) {
            std::fprintf(stderr, "qvxtool midi: %s: %s\n", argv[2], vpc::smfErrorText(e));
            return 1;
        }
        std::printf("format %d, %d tracks, %zu messages, %.3f s\n", song.format, song.tracks,
                    song.messages.size(), static_cast<double>(song.length) / 1e9);
        for (const auto &m : song.messages)
            std::printf("%10.4f  track %-2d  %02X %3d %3d\n", static_cast<double>(m.at) / 1e9,
                        m.track, m.status, m.data1, m.data2);
        return 0;
    }
    std::fputs(
        "usage: qvxtool midi make SOURCE.txt OUT.mid\n"
        "       qvxtool midi dump IN.mid\n",
        stderr);
    return 2;
}

}  // namespace qvxtool
