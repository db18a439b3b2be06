#include "platform/soundkit/midi/smf.h"

#include <algorithm>
#include <cstring>

namespace vpc {
namespace {

constexpr std::uint32_t kDefaultTempoMicros = 500000;  // 120 beats a minute
constexpr Nanos kMaxSongTime = Nanos{1} << 60;         // keeps the arithmetic in range

std::uint32_t be32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A message or tempo change at a tick, before times are worked out.
struct RawEvent {
    std::uint64_t tick;
    std::uint32_t tempo;  // non-zero: a tempo change
    MidiMessage msg;
    std::uint32_t order;  // file order breaks ties between tracks
};

int dataBytes(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 1;
        default:
            return 2;
    }
}

class TrackReader {
  public:
    TrackReader(std::span<const std::uint8_t> d) : d_(d) {}
    bool atEnd() const { return pos_ >= d_.size(); }
    bool byte(std::uint8_t &b) {
        if (pos_ >= d_.size()) return false;
        b = d_[pos_++];
        return true;
    }
    SmfError varLen(std::uint32_t &v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!byte(b)) return SmfError::BadLength;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return SmfError::None;
        }
        return SmfError::BadLength;
    }
    bool skip(std::uint32_t n) {
        if (d_.size() - pos_ < n) return false;
        pos_ += n;
        return true;
    }
    std::span<const std::uint8_t> take(std::uint32_t n) {
        auto s = d_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::size_t left() const { return d_.size() - pos_; }

  private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

SmfError readTrack(std::span<const std::uint8_t> chunk, int track, std::vector<RawEvent> &out,
                   std::uint64_t &endTick, std::uint32_t &order) {
    TrackReader r(chunk);
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (!r.atEnd()) {
        std::uint32_t delta;
        if (auto e = r.varLen(delta); e != SmfError::None) return e;
        tick += delta;
        std::uint8_t b;
        if (!r.byte(b)) return SmfError::TruncatedEvent;
        if (b == 0xFF) {
            std::uint8_t type;
            std::uint32_t len;
            if (!r.byte(type)) return SmfError::TruncatedEvent;
            if (auto e = r.varLen(len); e != SmfError::None) return e;
            if (r.left() < len) return SmfError::TruncatedEvent;
            auto body = r.take(len);
            if (type == 0x51 && len >= 3) {
                std::uint32_t tempo = body[0] << 16 | body[1] << 8 | body[2];
                out.push_back({tick, tempo ? tempo : 1, {}, order++});
            }
            if (type == 0x2F) break;  // end of track
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {  // system exclusive: skipped
            std::uint32_t len;
            if (auto e = r.varLen(len); e != SmfError::None) return e;
            if (!r.skip(len)) return SmfError::TruncatedEvent;
            running = 0;
            continue;
        }
        std::uint8_t status = b, d1 = 0, d2 = 0;
        bool haveFirst = false;
        if (b < 0x80) {
            if (!running) return SmfError::NoRunningStatus;
            status = running;
            d1 = b;
            haveFirst = true;
        } else if (b >= 0xF0) {
            // Other system messages do not belong in a file; skip the byte.
            continue;
        }
        running = status;
        if (!haveFirst && !r.byte(d1)) return SmfError::TruncatedEvent;
        if (dataBytes(status) == 2 && !r.byte(d2)) return SmfError::TruncatedEvent;
        if (out.size() >= kMaxSongMessages) return SmfError::TooManyEvents;
        MidiMessage m;
        m.status = status;
        m.data1 = d1 & 0x7F;
        m.data2 = d2 & 0x7F;
        m.track = static_cast<std::uint8_t>(std::min(track, 255));
        out.push_back({tick, 0, m, order++});
    }
    endTick = std::max(endTick, tick);
    return SmfError::None;
}

}  // namespace

const char *smfErrorText(SmfError e) {
    switch (e) {
        case SmfError::None:
            return "no error";
        case SmfError::NoHeader:
            return "not a MIDI file (no MThd header)";
        case SmfError::BadHeader:
            return "the MIDI file header is too short";
        case SmfError::BadFormat:
            return "MIDI file format other than 0 or 1";
        case SmfError::NoTracks:
            return "the MIDI file has no tracks";
        case SmfError::BadDivision:
            return "the MIDI file's time division is zero";
        case SmfError::MissingTrack:
            return "a MIDI track chunk is missing";
        case SmfError::TruncatedTrack:
            return "a MIDI track runs past the end of the file";
        case SmfError::BadLength:
            return "a MIDI length or delta time is malformed";
        case SmfError::NoRunningStatus:
            return "MIDI data without a status byte";
        case SmfError::TruncatedEvent:
            return "a MIDI event is cut short";
        case SmfError::TooManyEvents:
            return "the MIDI file has too many events";
    }
    return "malformed MIDI file";
}

SmfError parseSmf(std::span<const std::uint8_t> d, MidiSong &song) {
    song = {};
    if (d.size() < 8 || std::memcmp(d.data(), "MThd", 4) != 0) return SmfError::NoHeader;
    std::uint32_t hlen = be32(d.data() + 4);
    if (hlen < 6 || d.size() - 8 < hlen) return SmfError::BadHeader;
    int format = d[8] << 8 | d[9];
    int tracks = d[10] << 8 | d[11];
    std::uint16_t division = static_cast<std::uint16_t>(d[12] << 8 | d[13]);
    if (format > 1) return SmfError::BadFormat;
    if (tracks == 0) return SmfError::NoTracks;
    if (format == 0) tracks = 1;
    // Ticks to time: per quarter note (scaled by the tempo) or per SMPTE frame.
    bool smpte = division & 0x8000;
    std::uint64_t ticksPerSecond = 0;  // SMPTE: fixed rate, times 1001 for 29.97 frames
    std::uint64_t ppq = 0;
    if (smpte) {
        int fps = -static_cast<std::int8_t>(division >> 8);
        int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) return SmfError::BadDivision;
        ticksPerSecond = fps == 29 ? 30000ull * perFrame : std::uint64_t(fps) * perFrame * 1001;
    } else {
        ppq = division;
        if (ppq == 0) return SmfError::BadDivision;
    }

    std::vector<RawEvent> raw;
    std::uint64_t endTick = 0;
    std::uint32_t order = 0;
    std::size_t pos = 8 + hlen;
    int found = 0;
    while (found < tracks) {
        if (d.size() - pos < 8) return found ? SmfError::MissingTrack : SmfError::NoTracks;
        std::uint32_t len = be32(d.data() + pos + 4);
        bool isTrack = std::memcmp(d.data() + pos, "MTrk", 4) == 0;
        pos += 8;
        if (d.size() - pos < len) return SmfError::TruncatedTrack;
        if (isTrack) {
            if (auto e = readTrack(d.subspan(pos, len), found, raw, endTick, order);
                e != SmfError::None)
                return e;
            ++found;
        }  // chunks of other types are skipped
        pos += len;
    }
    std::stable_sort(raw.begin(), raw.end(), [](const RawEvent &a, const RawEvent &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    // Times from ticks, one tempo segment after another.
    std::uint64_t segTick = 0;
    unsigned __int128 segNs = 0;
    std::uint32_t tempo = kDefaultTempoMicros;
    auto timeOf = [&](std::uint64_t tick) -> Nanos {
        unsigned __int128 dt = tick - segTick;
        unsigned __int128 ns =
            smpte ? dt * 1'000'000'000u * 1001u / ticksPerSecond : dt * tempo * 1000u / ppq;
        ns += segNs;
        return ns > static_cast<unsigned __int128>(kMaxSongTime) ? kMaxSongTime
                                                                 : static_cast<Nanos>(ns);
    };
    song.messages.reserve(raw.size());
    for (const auto &e : raw) {
        if (e.tempo) {
            if (!smpte) {
                segNs = static_cast<unsigned __int128>(timeOf(e.tick));
                segTick = e.tick;
                tempo = e.tempo;
            }
            continue;
        }
        MidiMessage m = e.msg;
        m.at = timeOf(e.tick);
        song.messages.push_back(m);
    }
    song.format = format;
    song.tracks = tracks;
    song.length = timeOf(std::max(endTick, segTick));
    return SmfError::None;
}

}  // namespace vpc
