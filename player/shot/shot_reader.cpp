// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a shot file: the chunk cursor and the readers of each level of the
// tree FORM "QVX4" > CAT "LANG" > FORM "UNKN" > records and CAT "EVNT" >
// FORM "EVNT" > ... > FORM "AVNE".
//
// The cursor never reads outside the file: a chunk header, a record or a
// block that would run past the end stops the reading there, as if the file
// ended at that chunk.
#include "player/shot/shot_reader.h"

#include <cstring>

#include "common/iff_chunks.h"
#include "player/services/services.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot_records.h"

static_assert(ShotState{}.error == kCursorNoFile, "the cursor starts with no file");

void SetShotData(const std::uint8_t *data, std::int32_t size) {
    TheShotState().shotdata = data;
    TheShotState().eofpos = data ? size : 0;
    TheShotState().shotpos = 0;
    for (auto &p : TheShotState().nextchunkpos) p = 0;
    TheShotState().error = data ? kCursorOnChunk : kCursorNoFile;
}

// Ends the reading: every later NextChunk finds no further chunk.
static std::int16_t stopAtEnd(int level) {
    TheShotState().shotpos = TheShotState().eofpos;
    for (int i = level; i < kChunkLevels; ++i)
        TheShotState().nextchunkpos[i] = TheShotState().eofpos;
    TheShotState().error = kCursorEnd;
    return TheShotState().error;
}

// FORM, CAT and LIST hold further chunks; a shot has no PROP, which is read as data.
static bool isContainer(const char id[4]) {
    return IffIsGroup(id) && std::memcmp(id, "PROP", 4) != 0;
}

std::int16_t GetChunk(int level, char id[4], std::uint32_t *length, char type[4]) {
    std::memset(id, 0, 4);
    std::memset(type, 0, 4);
    *length = 0;
    if (TheShotState().error == kCursorNoFile) return 0;
    if (level < 0 || level + 1 >= kChunkLevels) return stopAtEnd(0);
    vpc::ByteCursor c(TheShotState().shotdata, static_cast<std::size_t>(TheShotState().eofpos));
    c.skip(static_cast<std::size_t>(TheShotState().shotpos));
    IffHeader header;
    if (!IffReadHeader(c, header)) return stopAtEnd(level);
    std::memcpy(id, header.id, 4);
    *length = header.length;
    // Positions are 16-bit in the file's design: only the low half of the
    // length counts, taken as signed and rounded up to even.
    std::int32_t l = static_cast<std::int16_t>(*length & 0xFFFF);
    l += l & 1;
    // A negative length would send the cursor backwards for ever.
    if (l < 0) return stopAtEnd(level);
    if (isContainer(id)) {
        const auto groupType = c.bytes(4);
        if (!c.ok()) return stopAtEnd(level);
        std::memcpy(type, groupType.data(), 4);
        TheShotState().nextchunkpos[level] = TheShotState().shotpos + 8 + l;
        TheShotState().shotpos += 12;
        TheShotState().nextchunkpos[level + 1] = TheShotState().shotpos;
    } else {
        TheShotState().shotpos += 8;
        TheShotState().nextchunkpos[level] = TheShotState().shotpos + l;
    }
    return TheShotState().error;
}

std::int16_t GetData(void *dest, std::int32_t n) {
    if (TheShotState().error == kCursorNoFile) return 0;
    if (n < 0 || TheShotState().shotpos >= TheShotState().eofpos ||
        n > TheShotState().eofpos - TheShotState().shotpos) {
        TheShotState().shotpos = TheShotState().eofpos;
        for (auto &p : TheShotState().nextchunkpos) p = TheShotState().eofpos;
        TheShotState().error = kCursorEnd;
        return TheShotState().error;
    }
    std::memcpy(dest, TheShotState().shotdata + TheShotState().shotpos,
                static_cast<std::size_t>(n));
    TheShotState().shotpos += n;
    return TheShotState().error;
}

std::int16_t NextChunk(int level) {
    if (TheShotState().error == kCursorNoFile) return 0;
    if (level < 1 || level >= kChunkLevels) return stopAtEnd(0);
    std::int32_t p = TheShotState().nextchunkpos[level];
    if (p >= TheShotState().eofpos) {
        TheShotState().shotpos = TheShotState().eofpos;
        TheShotState().error = kCursorEnd;
    } else if (p >= TheShotState().nextchunkpos[level - 1]) {
        TheShotState().shotpos = TheShotState().nextchunkpos[level - 1];
        TheShotState().error = kCursorEnd;
    } else {
        TheShotState().shotpos = p;
        TheShotState().error = kCursorOnChunk;
    }
    return TheShotState().error;
}

// Whether n more bytes lie inside the file; if not, the reading ends here.
static bool fits(std::uint32_t n) {
    if (TheShotState().shotpos < TheShotState().eofpos &&
        n <= static_cast<std::uint32_t>(TheShotState().eofpos - TheShotState().shotpos))
        return true;
    GetData(nullptr, -1);
    return false;
}

// Reads a fixed-size record from the chunk data and decodes it. False when
// the record runs past the end of the file.
template <class R>
static bool readRecord(R &out) {
    constexpr std::size_t size = RecordSize<R>();
    std::uint8_t raw[size];
    if (!fits(size)) return false;
    GetData(raw, static_cast<std::int32_t>(size));
    DecodeRecord(raw, out);
    return true;
}

// Copies a block of `length` bytes into a new allocation; null when there is
// no memory or the block runs past the end (then *cut is set).
static std::uint8_t *readBlock(std::uint32_t length, bool *cut) {
    *cut = false;
    if (length && !fits(length)) {
        *cut = true;
        return nullptr;
    }
    // At least one byte so that an empty block still has an address.
    auto *p = static_cast<std::uint8_t *>(dlmalloc(length ? length : 1));
    if (p && length) GetData(p, static_cast<std::int32_t>(length));
    return p;
}

// A block that occurs twice in one place: the later one wins and the earlier
// one is freed, so a shot visited again and again never eats the arena.
template <class T>
static void replace(T *&slot, T *fresh) {
    if (slot) dfree(slot);
    slot = fresh;
}

static bool is(const char id[4], const char *what) {
    return !std::memcmp(id, what, 4);
}

void ConvertCA2Samp(const ComputerAudio *ca, Sample *sa) {
    std::memset(sa, 0, sizeof *sa);
    std::memcpy(sa->sa_FileName, ca->ca_AudioName, sizeof ca->ca_AudioName);
    sa->sa_FileName[sizeof ca->ca_AudioName - 1] = 0;
    sa->sa_Loops = ca->ca_SampleLoops;
    switch (ca->ca_AudioType) {
        case 1:
            sa->sa_AudioComm = 2;
            sa->sa_AudioType = 0;
            break;
        case 2:
            sa->sa_AudioComm = 2;
            sa->sa_AudioType = 1;
            break;
        case 4:
            sa->sa_AudioComm = 2;
            sa->sa_AudioType = 2;
            break;
        default:
            break;  // 0, 3, 5 and above: sound unchanged
    }
}

int ReadQVX4Avenue(int level, AveList *node) {
    char id[4], type[4];
    std::uint32_t len;
    std::int16_t status;
    bool cut;
    do {
        GetChunk(level, id, &len, type);
        if (is(id, "AVNE")) {
            readRecord(node->Av);
        } else if (is(id, "AFRM")) {
            std::uint8_t *frames = readBlock(len, &cut);
            if (!frames && !cut) return 0;
            if (frames) {
                replace(node->ActiveFrames, frames);
                node->ActFLen = static_cast<std::int16_t>(len);
            }
        } else if (is(id, "CAUD")) {
            auto *samp = static_cast<Sample *>(dmalloc(sizeof(Sample)));
            if (samp) {
                ComputerAudio ca;
                if (readRecord(ca)) {
                    ConvertCA2Samp(&ca, samp);
                    replace(node->Samp, samp);
                } else {
                    dfree(samp);
                }
            }
        } else if (is(id, "SAMP")) {
            auto *samp = static_cast<Sample *>(dmalloc(sizeof(Sample)));
            if (samp) {
                if (readRecord(*samp))
                    replace(node->Samp, samp);
                else
                    dfree(samp);
            }
        } else if (is(id, "CDA ")) {
            auto *cd = static_cast<CDAudio *>(dmalloc(sizeof(CDAudio)));
            if (cd) {
                if (readRecord(*cd))
                    replace(node->CD, cd);
                else
                    dfree(cd);
            }
        } else if (is(id, "MIDI")) {
            auto *fm = static_cast<FMAudio *>(dmalloc(sizeof(FMAudio)));
            if (fm) {
                if (readRecord(*fm))
                    replace(node->FM, fm);
                else
                    dfree(fm);
            }
        } else if (is(id, "SCOR")) {
            std::uint8_t *score = readBlock(len, &cut);
            if (!score && !cut) return 0;
            if (score) {
                replace(node->Score, score);
                node->ScoreLen = static_cast<std::uint16_t>(len);
            }
        }
        status = NextChunk(level);
    } while (status == kCursorOnChunk);
    return status;
}

int ReadQVX4Event(int level, EventList *node) {
    char id[4], type[4];
    std::uint32_t len;
    std::int16_t status;
    do {
        GetChunk(level, id, &len, type);
        if (is(id, "EVNT")) {
            readRecord(node->Ev);
        } else if (is(id, "BPNT")) {
            std::int32_t pairs = node->Ev.ev_PointPairs;
            if (pairs > 0) {
                std::uint32_t bytes = static_cast<std::uint32_t>(pairs) * RecordSize<Point>();
                if (fits(bytes)) {
                    auto *pts = static_cast<Point *>(
                        dlmalloc(static_cast<std::uint32_t>(pairs) * sizeof(Point)));
                    if (!pts) return -1;  // this event stops here; the shot goes on loading
                    std::uint8_t raw[RecordSize<Point>()];
                    for (std::int32_t i = 0; i < pairs; ++i) {
                        GetData(raw, RecordSize<Point>());
                        DecodeRecord(raw, pts[i]);
                    }
                    replace(node->Points, pts);
                    node->PointCount = static_cast<std::int16_t>(pairs);
                }
            }
        } else if (is(id, "CAT ") && is(type, "AVNE")) {
            std::int16_t inner;
            do {
                GetChunk(level + 1, id, &len, type);
                if (is(id, "FORM") && is(type, "AVNE")) {
                    AveList *ave = AllocAveL(nullptr);
                    if (!ave) return 0;
                    if (!node->Avenues) {
                        node->Avenues = ave;
                        node->CurrAvenue = ave;
                    } else {
                        AddToAveList(node->Avenues, ave);
                    }
                    if (!ReadQVX4Avenue(level + 2, ave)) return 0;
                }
                inner = NextChunk(level + 1);
            } while (inner == kCursorOnChunk);
        }
        status = NextChunk(level);
    } while (status == kCursorOnChunk);
    return status;
}

int ReadQVX4Language(int level, Shot *shot) {
    char id[4], type[4];
    std::uint32_t len;
    std::int16_t status;
    int gfx = 0, inpt = 0;
    bool cut;
    do {
        GetChunk(level, id, &len, type);
        if (is(id, "GFX2")) {
            if (readRecord(shot->Gr)) {
                ++gfx;
                if (shot->Gr.gr_Flags & 1) {
                    sdblog("Spooled ANIM\n\r");
                    shot->Gr.gr_AnimLoops = 1;
                }
            }
        } else if (is(id, "INPT")) {
            if (readRecord(shot->In)) ++inpt;
        } else if (is(id, "TEXT")) {
            readRecord(shot->Tx);
        } else if (is(id, "SAMP")) {
            readRecord(shot->Samp);
        } else if (is(id, "CAUD")) {
            ComputerAudio ca;
            if (readRecord(ca)) ConvertCA2Samp(&ca, &shot->Samp);
        } else if (is(id, "CDA ")) {
            readRecord(shot->CD);
        } else if (is(id, "MIDI")) {
            readRecord(shot->FM);
        } else if (is(id, "SCOR")) {
            std::uint8_t *score = readBlock(len, &cut);
            if (!score && !cut) return 0;
            if (score) {
                replace(shot->Score, score);
                shot->ScoreLen = static_cast<std::uint16_t>(len);
            }
        } else if (is(id, "CAT ") && is(type, "EVNT")) {
            std::int16_t inner;
            do {
                GetChunk(level + 1, id, &len, type);
                if (is(id, "FORM") && is(type, "EVNT")) {
                    EventList *ev = AllocEventL(nullptr);
                    if (!ev) return 0;
                    if (!shot->Events)
                        shot->Events = ev;
                    else
                        AddToEventList(shot->Events, ev);
                    if (!ReadQVX4Event(level + 2, ev)) return 0;
                }
                inner = NextChunk(level + 1);
            } while (inner == kCursorOnChunk);
        }
        status = NextChunk(level);
    } while (status == kCursorOnChunk);
    if (!gfx || !inpt) return 0;
    return status;
}

int ReadQVX4FORM(Shot *shot) {
    char id[4], type[4];
    std::uint32_t len;
    std::int16_t status = GetChunk(0, id, &len, type);
    if (!is(id, "FORM") || !is(type, "QVX4")) return status;
    do {
        GetChunk(1, id, &len, type);
        if (is(id, "CAT ") && is(type, "LANG")) {
            std::int16_t inner;
            do {
                GetChunk(2, id, &len, type);
                if (is(id, "FORM") && is(type, "UNKN")) {
                    if (!ReadQVX4Language(3, shot)) return 0;
                }
                inner = NextChunk(2);
            } while (inner == kCursorOnChunk);
        }
        status = NextChunk(1);
    } while (status == kCursorOnChunk);
    return status;
}

Shot *ReadShotImage(const char *name, const std::uint8_t *data, std::size_t size) {
    if (size > static_cast<std::size_t>(kMaxShotFile)) return nullptr;
    SetShotData(data, static_cast<std::int32_t>(size));
    Shot *shot = AllocShot();
    if (!shot) {
        sdblog("AllocShot failed\n\r");
        SetShotData(nullptr, 0);
        return nullptr;
    }
    std::strncpy(shot->Name, name, sizeof shot->Name - 1);
    if (!ReadQVX4FORM(shot)) {
        FreeShot(shot);
        sdblog("ReadQVX4FORM failed\n\r");
        SetShotData(nullptr, 0);
        return nullptr;
    }
    SetShotData(nullptr, 0);
    return shot;
}
