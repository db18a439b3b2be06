// SPDX-License-Identifier: GPL-3.0-or-later
// Shot file records, field by field.
//
// One table-free pair of functions per record; a Codec walks the bytes in
// order so that the decoder and the encoder of a record read as the same list
// of fields.
#include "player/shot/shot_records.h"

#include <cstring>

#include "platform/machine/byte_cursor.h"

namespace {

// Walks a record's bytes; Load reads fields, Save writes them.
struct Load {
    vpc::ByteCursor c;
    void bytes(void *dst, std::size_t n) {
        const auto b = c.bytes(n);
        if (!b.empty()) std::memcpy(dst, b.data(), n);
    }
    template <class T>
    void be16(T &v) {
        v = static_cast<T>(c.be16());
    }
    template <class T>
    void le16(T &v) {
        v = static_cast<T>(c.le16());
    }
    template <class T>
    void le32(T &v) {
        v = static_cast<T>(c.le32());
    }
    template <class T>
    void u8(T &v) {
        v = static_cast<T>(c.u8());
    }
};

struct Save {
    std::uint8_t *p;
    void bytes(const void *src, std::size_t n) {
        std::memcpy(p, src, n);
        p += n;
    }
    template <class T>
    void be16(const T &v) {
        auto u = static_cast<std::uint16_t>(v);
        *p++ = static_cast<std::uint8_t>(u >> 8);
        *p++ = static_cast<std::uint8_t>(u);
    }
    template <class T>
    void le16(const T &v) {
        auto u = static_cast<std::uint16_t>(v);
        *p++ = static_cast<std::uint8_t>(u);
        *p++ = static_cast<std::uint8_t>(u >> 8);
    }
    template <class T>
    void le32(const T &v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) *p++ = static_cast<std::uint8_t>(u >> (8 * i));
    }
    template <class T>
    void u8(const T &v) {
        *p++ = static_cast<std::uint8_t>(v);
    }
};

template <class C, class R>
void gfx2(C c, R &r) {
    c.bytes(r.gr_BackDrop, sizeof r.gr_BackDrop);
    c.u8(r.gr_PadByte1);
    c.le32(r.gr_Length);
    c.u8(r.gr_BackDropType);
    c.u8(r.gr_PadByte2);
    c.le16(r.gr_Width);
    c.le16(r.gr_Height);
    c.u8(r.gr_Depth);
    c.u8(r.gr_Flags);
    c.le32(r.gr_ViewModes);
    c.u8(r.gr_EntryFade);
    c.u8(r.gr_PadByte3);
    c.be16(r.gr_AnimFrames);
    c.be16(r.gr_AnimLoops);
    c.be16(r.gr_Rate);
    c.le16(r.gr_SecsBetweenFrames);
    c.u8(r.gr_PadByte4);
    c.u8(r.gr_Streams);
    c.le32(r.gr_GBuffSize);
    c.le32(r.gr_AudioRate);
    c.le32(r.gr_Reserved[0]);
    c.le32(r.gr_Reserved[1]);
}

template <class C, class R>
void input(C c, R &r) {
    c.u8(r.ic_InputType);
    c.u8(r.ic_PadByte1);
    c.be16(r.ic_BoxWidth);
    c.be16(r.ic_FlashRate);
    c.be16(r.ic_BoxColour);
    c.be16(r.ic_CursorCol);
    c.be16(r.ic_CursorAlt);
    for (auto &d : r.ic_dummy2) c.le32(d);
}

template <class C, class R>
void ascText(C c, R &r) {
    c.bytes(r.atx_FileName, sizeof r.atx_FileName);
    c.bytes(r.atx_FontName, sizeof r.atx_FontName);
    c.u8(r.atx_TextType);
    c.u8(r.atx_Style);
    c.be16(r.atx_Size);
    c.be16(r.atx_XPos);
    c.be16(r.atx_YPos);
    c.be16(r.atx_Colour);
    c.be16(r.atx_LineDelta);
    for (auto &d : r.atx_dummy) c.le32(d);
}

template <class C, class R>
void sample(C c, R &r) {
    c.bytes(r.sa_FileName, sizeof r.sa_FileName);
    c.u8(r.sa_AudioComm);
    c.u8(r.sa_AudioType);
    c.u8(r.sa_PadByte1);
    c.be16(r.sa_Loops);
    c.le32(r.sa_Delay.Raw);
    for (auto &d : r.sa_Reserved) c.le32(d);
}

template <class C, class R>
void computerAudio(C c, R &r) {
    c.bytes(r.ca_AudioName, sizeof r.ca_AudioName);
    c.u8(r.ca_AudioType);
    c.u8(r.ca_dummy1);
    c.le16(r.ca_DelaySecs);
    c.le16(r.ca_DelayTenths);
    c.be16(r.ca_SampleLoops);
    for (auto &d : r.ca_dummy2) c.le32(d);
}

template <class C, class R>
void cdAudio(C c, R &r) {
    c.be16(r.cda_track);
    c.be16(r.cda_index);
    c.u8(r.cda_startmsf);
    c.u8(r.cda_startmin);
    c.u8(r.cda_startsec);
    c.u8(r.cda_startfra);
    c.u8(r.cda_endmsf);
    c.u8(r.cda_endmin);
    c.u8(r.cda_endsec);
    c.u8(r.cda_endfra);
    c.be16(r.cda_volume);
    c.u8(r.cda_type);
    c.u8(r.cda_dummy1);
    for (auto &d : r.cda_dummy2) c.le32(d);
}

template <class C, class R>
void fmAudio(C c, R &r) {
    c.bytes(r.fm_FileName, sizeof r.fm_FileName);
    c.u8(r.fm_Action);
    c.u8(r.fm_Reserved);
    c.u8(r.fm_Unused);
    c.be16(r.fm_Loops);
    for (auto &d : r.fm_Reserved2) c.le32(d);
}

template <class C, class R>
void event(C c, R &r) {
    c.u8(r.ev_EventType);
    c.u8(r.ev_dummy1);
    c.be16(r.ev_PointPairs);
    c.be16(r.ev_MinX);
    c.be16(r.ev_MinY);
    c.be16(r.ev_MaxX);
    c.be16(r.ev_MaxY);
    c.be16(r.ev_Secs);
    c.be16(r.ev_Tenths);
    c.be16(r.ev_NumActiveFrames);
    c.be16(r.ev_NumAvenues);
    for (auto &d : r.ev_dummy) c.le32(d);
}

template <class C, class R>
void point(C c, R &r) {
    c.be16(r.x);
    c.be16(r.y);
}

template <class C, class R>
void eventAvenue(C c, R &r) {
    c.bytes(r.eav_FileName, sizeof r.eav_FileName);
    c.u8(r.eav_AvenueType);
    c.u8(r.eav_AvenueOptions);
    c.be16(r.eav_Chance);
    for (auto &d : r.eav_dummy) c.le32(d);
}

}  // namespace

// Records hold their names as NUL-terminated arrays; a name that fills its
// array in the file is cut so the last byte stays NUL.
template <std::size_t N, class T>
static void terminate(T (&name)[N]) {
    name[N - 1] = 0;
}

void DecodeGfx2(const std::uint8_t *p, Gfx2 &r) {
    gfx2(Load{vpc::ByteCursor(p, kGfx2Size)}, r);
    terminate(r.gr_BackDrop);
}
void DecodeInput(const std::uint8_t *p, Input &r) {
    input(Load{vpc::ByteCursor(p, kInputSize)}, r);
}
void DecodeAscText(const std::uint8_t *p, AscText &r) {
    ascText(Load{vpc::ByteCursor(p, kAscTextSize)}, r);
    terminate(r.atx_FileName);
    terminate(r.atx_FontName);
}
void DecodeSample(const std::uint8_t *p, Sample &r) {
    sample(Load{vpc::ByteCursor(p, kSampleSize)}, r);
    terminate(r.sa_FileName);
}
void DecodeComputerAudio(const std::uint8_t *p, ComputerAudio &r) {
    computerAudio(Load{vpc::ByteCursor(p, kComputerAudioSize)}, r);
    terminate(r.ca_AudioName);
}
void DecodeCDAudio(const std::uint8_t *p, CDAudio &r) {
    cdAudio(Load{vpc::ByteCursor(p, kCDAudioSize)}, r);
}
void DecodeFMAudio(const std::uint8_t *p, FMAudio &r) {
    fmAudio(Load{vpc::ByteCursor(p, kFMAudioSize)}, r);
    terminate(r.fm_FileName);
}
void DecodeEvent(const std::uint8_t *p, Event &r) {
    event(Load{vpc::ByteCursor(p, kEventSize)}, r);
}
void DecodePoint(const std::uint8_t *p, Point &r) {
    point(Load{vpc::ByteCursor(p, kPointSize)}, r);
}
void DecodeEventAvenue(const std::uint8_t *p, EventAvenue &r) {
    eventAvenue(Load{vpc::ByteCursor(p, kEventAvenueSize)}, r);
    terminate(r.eav_FileName);
}

void EncodeGfx2(const Gfx2 &r, std::uint8_t *p) {
    gfx2(Save{p}, r);
}
void EncodeInput(const Input &r, std::uint8_t *p) {
    input(Save{p}, r);
}
void EncodeAscText(const AscText &r, std::uint8_t *p) {
    ascText(Save{p}, r);
}
void EncodeSample(const Sample &r, std::uint8_t *p) {
    sample(Save{p}, r);
}
void EncodeComputerAudio(const ComputerAudio &r, std::uint8_t *p) {
    computerAudio(Save{p}, r);
}
void EncodeCDAudio(const CDAudio &r, std::uint8_t *p) {
    cdAudio(Save{p}, r);
}
void EncodeFMAudio(const FMAudio &r, std::uint8_t *p) {
    fmAudio(Save{p}, r);
}
void EncodeEvent(const Event &r, std::uint8_t *p) {
    event(Save{p}, r);
}
void EncodePoint(const Point &r, std::uint8_t *p) {
    point(Save{p}, r);
}
void EncodeEventAvenue(const EventAvenue &r, std::uint8_t *p) {
    eventAvenue(Save{p}, r);
}
