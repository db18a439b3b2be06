// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/midi/smf.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/byte_cursor.h"

namespace vpc {
namespace {

constexpr std::uint32_t kDefaultTempoMicros = 500000;  // 120 beats a minute
constexpr Nanos kMaxSongTime = Nanos{1} << 60;         // keeps the arithmetic in range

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

// A track's bytes: single bytes and variable-length numbers.
class TrackReader {
  public:
    TrackReader(std::span<const std::uint8_t> d) : c_(d) {}
    bool atEnd() const { return c_.atEnd(); }
    bool byte(std::uint8_t &b) {
        if (c_.atEnd()) return false;
        b = c_.u8();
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
        if (c_.remaining() < n) return false;
        c_.skip(n);
        return true;
    }
    std::span<const std::uint8_t> take(std::uint32_t n) { return c_.bytes(n); }
    std::size_t left() const { return c_.remaining(); }

  private:
    ByteCursor c_;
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
                std::uint32_t tempo = ByteCursor(body).be24();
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
    ByteCursor header(d, 4);
    std::uint32_t hlen = header.be32();
    if (hlen < 6 || d.size() - 8 < hlen) return SmfError::BadHeader;
    int format = header.be16();
    int tracks = header.be16();
    std::uint16_t division = header.be16();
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
    ByteCursor chunks(d, 8 + hlen);
    int found = 0;
    while (found < tracks) {
        if (chunks.remaining() < 8) return found ? SmfError::MissingTrack : SmfError::NoTracks;
        bool isTrack = std::memcmp(chunks.bytes(4).data(), "MTrk", 4) == 0;
        std::uint32_t len = chunks.be32();
        if (chunks.remaining() < len) return SmfError::TruncatedTrack;
        auto body = chunks.bytes(len);
        if (isTrack) {
            if (auto e = readTrack(body, found, raw, endTick, order); e != SmfError::None) return e;
            ++found;
        }  // chunks of other types are skipped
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
