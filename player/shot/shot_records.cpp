// SPDX-License-Identifier: GPL-3.0-or-later
// Shot file records, decoded from their layouts.
#include "player/shot/shot_records.h"

#include <cstring>
#include <type_traits>

#include "platform/machine/byte_cursor.h"

// The sizes the shot files were written with.
static_assert(kGfx2Size == 110 && kInputSize == 24 && kAscTextSize == 88 && kSampleSize == 90);
static_assert(kComputerAudioSize == 48 && kCDAudioSize == 28 && kFMAudioSize == 102);
static_assert(kEventSize == 44 && kPointSize == 4 && kEventAvenueSize == 48);

namespace {

template <class T>
void number(vpc::ByteCursor &c, T &v, FieldOrder order) {
    if constexpr (sizeof(T) == 1) {
        v = static_cast<T>(c.u8());
    } else if constexpr (sizeof(T) == 2) {
        v = static_cast<T>(order == FieldOrder::Big ? c.be16() : c.le16());
    } else {
        static_assert(sizeof(T) == 4);
        v = static_cast<T>(order == FieldOrder::Big ? c.be32() : c.le32());
    }
}

template <class R>
void decode(const std::uint8_t *p, R &r) {
    vpc::ByteCursor c(p, RecordSize<R>());
    Fields(r, [&c](const char *, auto &m, FieldOrder order) {
        using M = std::remove_reference_t<decltype(m)>;
        if constexpr (std::is_array_v<M>) {
            if (order == FieldOrder::Text) {
                const auto b = c.bytes(sizeof m);
                if (!b.empty()) std::memcpy(m, b.data(), sizeof m);
                m[std::extent_v<M> - 1] = 0;
            } else {
                for (auto &e : m) number(c, e, order);
            }
        } else {
            number(c, m, order);
        }
    });
}

}  // namespace

void DecodeGfx2(const std::uint8_t *p, Gfx2 &r) {
    decode(p, r);
}
void DecodeInput(const std::uint8_t *p, Input &r) {
    decode(p, r);
}
void DecodeAscText(const std::uint8_t *p, AscText &r) {
    decode(p, r);
}
void DecodeSample(const std::uint8_t *p, Sample &r) {
    decode(p, r);
}
void DecodeComputerAudio(const std::uint8_t *p, ComputerAudio &r) {
    decode(p, r);
}
void DecodeCDAudio(const std::uint8_t *p, CDAudio &r) {
    decode(p, r);
}
void DecodeFMAudio(const std::uint8_t *p, FMAudio &r) {
    decode(p, r);
}
void DecodeEvent(const std::uint8_t *p, Event &r) {
    decode(p, r);
}
void DecodePoint(const std::uint8_t *p, Point &r) {
    decode(p, r);
}
void DecodeEventAvenue(const std::uint8_t *p, EventAvenue &r) {
    decode(p, r);
}
