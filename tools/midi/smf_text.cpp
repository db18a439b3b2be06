// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/midi/smf_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/machine/atomic_file.h"
#include "platform/machine/byte_cursor.h"
#include "platform/soundkit/midi/smf.h"
#include "tools/common/player_limits.h"
#include "tools/midi/midi_render.h"

namespace qvxtool {
namespace {

// Text from a file as it can be shown: bytes that are not printable ASCII as \xNN.
std::string Printable(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

struct Event {
    std::uint32_t tick;
    int order;  // note-offs first at equal ticks, then file order
    std::vector<std::uint8_t> bytes;
};
struct Track {
    std::vector<Event> events;
    std::uint32_t end = 0;
    bool raw = false;  // `track-bytes`: the body as given
    std::vector<std::uint8_t> body;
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
    if (t.raw) return t.body;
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
        if (!words.eof())
            return fail("cannot read '" + Printable(line) + "': expected numbers after '" + op +
                        "'");
        auto need = [&](std::size_t k) { return n.size() == k; };
        auto in7 = [](long v) { return v >= 0 && v <= 127; };
        auto chan = [](long v) { return v >= 0 && v <= 15; };
        Track &t = tracks.back();
        auto add = [&](long tick, std::vector<std::uint8_t> bytes, int pri = 1) {
            t.events.push_back(
                {static_cast<std::uint32_t>(tick), pri * 1000000 + order++, std::move(bytes)});
        };
        if (!n.empty() && (n[0] < 0 || n[0] > 0x0FFFFFFF) && op != "format" && op != "division" &&
            op != "track-bytes")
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
        } else if (op == "event" && n.size() >= 2 &&
                   std::all_of(n.begin() + 1, n.end(), [](long v) { return v >= 0 && v <= 255; }) &&
                   n[1] >= 0x80) {
            std::vector<std::uint8_t> bytes(n.begin() + 1, n.end());
            add(n[0], std::move(bytes));
        } else if (op == "track-bytes" &&
                   std::all_of(n.begin(), n.end(), [](long v) { return v >= 0 && v <= 255; })) {
            t.raw = true;
            t.body.insert(t.body.end(), n.begin(), n.end());
        } else if (op == "note" && !need(5)) {
            return fail("a note is 'note TICK CHANNEL KEY VELOCITY LENGTH' (" +
                        std::to_string(n.size()) + " numbers given)");
        } else if ((op == "program" && !need(3)) || (op == "cc" && !need(4))) {
            return fail(op == "cc" ? "a controller is 'cc TICK CHANNEL CONTROLLER VALUE'"
                                   : "a program change is 'program TICK CHANNEL PROGRAM'");
        } else if (op == "note" || op == "program" || op == "cc") {
            return fail("cannot read '" + Printable(line) +
                        "': channels are 0 to 15, keys, velocities, programs, controllers and "
                        "values 0 to 127 (a note's velocity 1 to 127)");
        } else {
            return fail("cannot read '" + Printable(line) + "'");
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

std::uint32_t be32(const std::vector<std::uint8_t> &b, std::size_t at) {
    return vpc::ByteCursor(b, at).be32();
}

struct TrackEvent {
    std::uint32_t tick;
    std::vector<std::uint8_t> bytes;  // with its status byte
};

// The events of one track body; false when it does not parse to its end.
bool splitTrack(const std::vector<std::uint8_t> &body, std::vector<TrackEvent> &out,
                std::uint32_t &end) {
    std::size_t pos = 0;
    std::uint32_t tick = 0;
    std::uint8_t running = 0;
    auto varLenAt = [&](std::uint32_t &v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= body.size()) return false;
            std::uint8_t b = body[pos++];
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    while (pos < body.size()) {
        std::uint32_t delta;
        if (!varLenAt(delta) || pos >= body.size()) return false;
        tick += delta;
        std::uint8_t b = body[pos];
        std::size_t start = pos;
        if (b == 0xFF || b == 0xF0 || b == 0xF7) {
            pos += b == 0xFF ? 2 : 1;
            std::uint32_t len;
            if (pos > body.size() || !varLenAt(len) || len > body.size() - pos) return false;
            pos += len;
            running = 0;
            if (b == 0xFF && body[start + 1] == 0x2F) {
                end = tick;
                return pos == body.size();  // the end of the track comes last
            }
            out.push_back(
                {tick,
                 {body.begin() + static_cast<long>(start), body.begin() + static_cast<long>(pos)}});
            continue;
        }
        std::uint8_t status = running;
        if (b & 0x80) status = body[pos++];
        if (!(status & 0x80) || status >= 0xF0) return false;
        running = status;
        std::size_t n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (n > body.size() - pos) return false;
        TrackEvent e{tick, {status}};
        e.bytes.insert(e.bytes.end(), body.begin() + static_cast<long>(pos),
                       body.begin() + static_cast<long>(pos + n));
        pos += n;
        out.push_back(std::move(e));
    }
    return false;  // no end of track
}

// What a readable note list leaves out of a file.
struct Dropped {
    std::map<std::string, int> metas;  // by kind
    int sysex = 0, unmatched = 0;
};

std::string MetaName(std::uint8_t type) {
    switch (type) {
        case 0x01:
            return "text";
        case 0x02:
            return "copyright";
        case 0x03:
            return "track name";
        case 0x04:
            return "instrument name";
        case 0x05:
            return "lyric";
        case 0x06:
            return "marker";
        case 0x20:
            return "channel prefix";
        case 0x21:
            return "port";
        case 0x54:
            return "SMPTE offset";
        case 0x58:
            return "time signature";
        case 0x59:
            return "key signature";
        default:
            return "meta " + std::to_string(type);
    }
}

// The note-list lines of a track, or "" when it has no readable form. With
// `dropped`, meta events other than tempo, system exclusive messages and
// notes that never end are left out and counted there.
std::string trackText(const std::vector<std::uint8_t> &body, bool first,
                      Dropped *dropped = nullptr) {
    std::vector<TrackEvent> events;
    std::uint32_t end = 0;
    if (!splitTrack(body, events, end)) return "";
    std::vector<bool> used(events.size(), false);
    std::string s;
    auto line = [&](const std::string &op, std::initializer_list<long> v) {
        s += op;
        for (long x : v) s += " " + std::to_string(x);
        s += "\n";
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (used[i]) continue;
        const TrackEvent &e = events[i];
        const auto &b = e.bytes;
        int kind = b[0] & 0xF0, ch = b[0] & 0x0F;
        long tick = e.tick;
        if (kind == 0x90 && b[2] > 0) {
            std::size_t off = i + 1;
            while (off < events.size() &&
                   !(!used[off] && (events[off].bytes[0] & 0x0F) == ch &&
                     ((events[off].bytes[0] & 0xF0) == 0x80 ||
                      ((events[off].bytes[0] & 0xF0) == 0x90 && events[off].bytes[2] == 0)) &&
                     events[off].bytes[1] == b[1]))
                ++off;
            if (off < events.size()) {
                used[off] = true;
                line("note", {tick, ch, b[1], b[2], static_cast<long>(events[off].tick - e.tick)});
                continue;
            }
        } else if (kind == 0xC0) {
            line("program", {tick, ch, b[1]});
            continue;
        } else if (kind == 0xB0) {
            line("cc", {tick, ch, b[1], b[2]});
            continue;
        } else if (kind == 0xE0) {
            line("bend", {tick, ch, (b[1] | b[2] << 7) - 8192});
            continue;
        } else if ((first || dropped) && b.size() == 6 && b[0] == 0xFF && b[1] == 0x51 &&
                   b[2] == 3) {
            line("tempo", {tick, static_cast<int>(vpc::ByteCursor(b, 3).be24())});
            continue;
        }
        if (dropped && b[0] == 0xFF) {
            ++dropped->metas[MetaName(b[1])];
            continue;
        }
        if (dropped && (b[0] == 0xF0 || b[0] == 0xF7)) {
            ++dropped->sysex;
            continue;
        }
        if (dropped && kind == 0x90 && b[2] > 0) {
            ++dropped->unmatched;
            continue;
        }
        s += "event " + std::to_string(tick);
        for (std::uint8_t x : b) s += " " + std::to_string(x);
        s += "\n";
    }
    line("end", {static_cast<long>(end)});
    return s;
}

std::string rawTrackText(const std::vector<std::uint8_t> &body) {
    std::string s;
    for (std::size_t i = 0; i < body.size(); i += 24) {
        s += "track-bytes";
        for (std::size_t k = i; k < std::min(body.size(), i + 24); ++k)
            s += " " + std::to_string(body[k]);
        s += "\n";
    }
    return s.empty() ? "track-bytes\n" : s;
}

}  // namespace

bool smfToText(const std::vector<std::uint8_t> &smf, std::string &text, std::string &error,
               bool notes) {
    // What the player's reader refuses is said in its words, as messages and render say it.
    vpc::MidiSong song;
    if (vpc::SmfError e = vpc::parseSmf(smf, song); e != vpc::SmfError::None) {
        error = vpc::smfErrorText(e);
        return false;
    }
    if (smf.size() < 14 || std::string(smf.begin(), smf.begin() + 4) != "MThd" ||
        be32(smf, 4) != 6) {
        error = "not a Standard MIDI File (no 6-byte MThd header)";
        return false;
    }
    vpc::ByteCursor header(smf, 8);
    const int format = header.be16(), count = header.be16(), division = header.be16();
    if (format > 1 || (division & 0x8000) || division == 0) {
        error = "format " + std::to_string(format) + ", division " + std::to_string(division) +
                ": note lists hold format 0 and 1 files timed in ticks a quarter note";
        return false;
    }
    std::vector<std::vector<std::uint8_t>> bodies;
    std::size_t pos = 14;
    while (pos + 8 <= smf.size()) {
        std::uint32_t len = be32(smf, pos + 4);
        if (std::string(smf.begin() + static_cast<long>(pos),
                        smf.begin() + static_cast<long>(pos + 4)) != "MTrk" ||
            len > smf.size() - pos - 8) {
            error = "a chunk at " + std::to_string(pos) + " is not a whole MTrk track";
            return false;
        }
        bodies.emplace_back(smf.begin() + static_cast<long>(pos + 8),
                            smf.begin() + static_cast<long>(pos + 8 + len));
        pos += 8 + len;
    }
    if (pos != smf.size() || static_cast<int>(bodies.size()) != count || bodies.empty() ||
        (format == 0 && count != 1)) {
        error = "the header counts " + std::to_string(count) + " tracks, the file holds " +
                std::to_string(bodies.size()) + (pos != smf.size() ? " and more bytes" : "");
        return false;
    }
    text = "# written by qvxtool midi dump; qvxtool midi make turns it back into the file\n";
    if (notes) {
        Dropped dropped;
        std::string tracks;
        for (std::size_t t = 0; t < bodies.size(); ++t) {
            const std::string lines = trackText(bodies[t], t == 0, &dropped);
            if (lines.empty()) {
                error = "track " + std::to_string(t + 1) + " does not read as MIDI events";
                return false;
            }
            tracks += (format == 1 ? "track\n" : "") + lines;
        }
        std::string left;
        for (const auto &[kind, n] : dropped.metas)
            left += (left.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
        if (dropped.sysex)
            left +=
                (left.empty() ? "" : ", ") + std::to_string(dropped.sysex) + " system exclusive";
        if (dropped.unmatched)
            left += (left.empty() ? "" : ", ") + std::to_string(dropped.unmatched) +
                    " notes that never end";
        text =
            "# written by qvxtool midi dump --notes: the notes, programs, controllers, bends\n"
            "# and tempi; qvxtool midi make plays the same but writes other bytes (running\n"
            "# status, note-off velocities and event order are its own)\n"
            "# left out: " +
            (left.empty() ? std::string("nothing") : left) + "\n";
        text +=
            "format " + std::to_string(format) + "\ndivision " + std::to_string(division) + "\n";
        text += tracks;
        return true;
    }
    text += "format " + std::to_string(format) + "\ndivision " + std::to_string(division) + "\n";
    for (std::size_t t = 0; t < bodies.size(); ++t) {
        std::string lines = trackText(bodies[t], t == 0);
        // Readable only when it makes the same bytes again.
        std::vector<std::uint8_t> again;
        std::string err;
        if (lines.empty() ||
            !makeSmf("format 1\ndivision " + std::to_string(division) + "\ntrack\n" + lines, again,
                     err) ||
            again.size() < 22 ||
            std::vector<std::uint8_t>(again.begin() + 22, again.end()) != bodies[t])
            lines = rawTrackText(bodies[t]);
        text += (format == 1 ? "track\n" : "") + lines;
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
    if (sub == "render") return midiRenderCommand(argc - 1, argv + 1);
    std::vector<std::uint8_t> in;
    // dump --notes: the readable list that may lose exact bytes.
    bool notes = false;
    if (sub == "dump")
        for (int i = 2; i < argc; ++i)
            if (!std::strcmp(argv[i], "--notes")) {
                notes = true;
                std::copy(argv + i + 1, argv + argc, argv + i);
                --argc;
                break;
            }
    if ((sub == "make" && argc == 4) || (sub == "dump" && (argc == 3 || argc == 4)) ||
        (sub == "messages" && argc == 3)) {
        if (!readAll(argv[2], in)) {
            std::fprintf(stderr, "qvxtool midi: %s: cannot read (%s)\n", argv[2],
                         std::strerror(errno));
            return 1;
        }
    }
    if (sub == "make" && argc == 4) {
        std::vector<std::uint8_t> smf;
        std::string err;
        const std::string name = Printable(argv[2]);
        // A Standard MIDI File is shipped as it is, once the player's reader takes it.
        if (in.size() >= 4 && std::memcmp(in.data(), "MThd", 4) == 0) {
            vpc::MidiSong song;
            if (vpc::SmfError e = vpc::parseSmf(in, song); e != vpc::SmfError::None) {
                std::fprintf(stderr, "qvxtool midi: %s: %s\n", name.c_str(), vpc::smfErrorText(e));
                return 1;
            }
            smf = in;
        } else if (!makeSmf({reinterpret_cast<const char *>(in.data()), in.size()}, smf, err)) {
            if (err.rfind("line ", 0) == 0) err = err.substr(5);  // FILE:LINE: what
            std::fprintf(stderr, "qvxtool midi: %s%s%s\n", name.c_str(),
                         std::isdigit(static_cast<unsigned char>(err[0])) ? ":" : ": ",
                         err.c_str());
            return 1;
        }
        if (smf.size() > tools::MaxSongBytes()) {
            std::fprintf(stderr,
                         "qvxtool midi: %s: a song of %zu bytes, over the %zu bytes the player's "
                         "song loader takes (its size is 16-bit); shorten the song or split it "
                         "into songs for several shots\n",
                         name.c_str(), smf.size(), tools::MaxSongBytes());
            return 1;
        }
        if (int e = vpc::writeFileAtomically(argv[3], smf)) {
            std::fprintf(stderr, "qvxtool midi: %s: cannot write (%s)\n", argv[3],
                         std::strerror(e));
            return 1;
        }
        return 0;
    }
    if (sub == "dump" && (argc == 3 || argc == 4)) {
        std::string text, err;
        if (!smfToText(in, text, err, notes)) {
            std::fprintf(stderr, "qvxtool midi: %s: %s\n", argv[2], err.c_str());
            return 1;
        }
        if (argc == 3) {
            std::fputs(text.c_str(), stdout);
            return 0;
        }
        if (int e = vpc::writeFileAtomically(argv[3], text)) {
            std::fprintf(stderr, "qvxtool midi: %s: cannot write (%s)\n", argv[3],
                         std::strerror(e));
            return 1;
        }
        return 0;
    }
    if (sub == "messages" && argc == 3) {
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
        "usage: qvxtool midi make SOURCE.txt|SONG.mid OUT.mid   (a MIDI file is checked and "
        "copied)\n"
        "       qvxtool midi dump IN.mid [OUT.txt]   the note list that make reads\n"
        "       qvxtool midi dump --notes IN.mid [OUT.txt]   the notes only, readable, not the "
        "same bytes\n"
        "       qvxtool midi messages IN.mid         every message with its time\n"
        "       qvxtool midi render IN.mid OUT.wav [--synth fm|gm] [--soundfont FILE] "
        "[--banks DIR]\n"
        "                                          [--seconds N]\n",
        stderr);
    return 2;
}

}  // namespace qvxtool
