// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder of the records in a shot file, driven by their layouts
// (shot_layout.h).
//
// DecodeRecord reads a record from the first RecordSize<R>() bytes of a
// chunk's data; the caller guarantees that many bytes. Names come back
// NUL-terminated: a name that fills its array in the file is cut so the last
// byte stays NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/machine/byte_cursor.h"
#include "player/shot/shot.h"
#include "player/shot/shot_layout.h"

// The sizes the shot files were written with.
static_assert(RecordSize<Gfx2>() == 110 && RecordSize<Input>() == 24);
static_assert(RecordSize<AscText>() == 88 && RecordSize<Sample>() == 90);
static_assert(RecordSize<ComputerAudio>() == 48 && RecordSize<CDAudio>() == 28);
static_assert(RecordSize<FMAudio>() == 102 && RecordSize<Event>() == 44);
static_assert(RecordSize<Point>() == 4 && RecordSize<EventAvenue>() == 48);

namespace shot_records_detail {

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

}  // namespace shot_records_detail

template <class R>
void DecodeRecord(const std::uint8_t *p, R &r) {
    using shot_records_detail::number;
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
