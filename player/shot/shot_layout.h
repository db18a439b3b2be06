// SPDX-License-Identifier: GPL-3.0-or-later
// The byte layout of each record of a shot file, written once.
//
// Fields(record, visit) calls visit(name, member, order) for every field in
// file order; a field's offset is the sum of the sizes before it and its size
// is its member's. Names are the authoring source's. An array member of
// numbers stands for one field per element, named name1, name2, ...
//
// In the file every number is big-endian. The order says how the player
// loads it: Big fields are converted, Little ones are carried exactly as
// stored and read in the order the machine sees them in, so the bytes come
// back unchanged. Text is a NUL-padded name, Byte a single byte.
#pragma once

#include <cstddef>
#include <type_traits>

#include "player/shot/shot.h"

enum class FieldOrder { Text, Byte, Big, Little };

template <class V>
constexpr void Fields(Gfx2 &r, V &&v) {
    using enum FieldOrder;
    v("file", r.gr_BackDrop, Text);
    v("pad1", r.gr_PadByte1, Byte);
    v("length", r.gr_Length, Little);
    v("type", r.gr_BackDropType, Byte);
    v("pad2", r.gr_PadByte2, Byte);
    v("width", r.gr_Width, Little);
    v("height", r.gr_Height, Little);
    v("depth", r.gr_Depth, Byte);
    v("flags", r.gr_Flags, Byte);
    v("view-modes", r.gr_ViewModes, Little);
    v("fade", r.gr_EntryFade, Byte);
    v("pad3", r.gr_PadByte3, Byte);
    v("frames", r.gr_AnimFrames, Big);
    v("loops", r.gr_AnimLoops, Big);
    v("rate", r.gr_Rate, Big);
    v("secs-between-frames", r.gr_SecsBetweenFrames, Little);
    v("pad4", r.gr_PadByte4, Byte);
    v("streams", r.gr_Streams, Byte);
    v("buffer-size", r.gr_GBuffSize, Little);
    v("audio-rate", r.gr_AudioRate, Little);
    v("reserved", r.gr_Reserved, Little);
}

template <class V>
constexpr void Fields(Input &r, V &&v) {
    using enum FieldOrder;
    v("mode", r.ic_InputType, Byte);
    v("pad1", r.ic_PadByte1, Byte);
    v("box-width", r.ic_BoxWidth, Big);
    v("flash-rate", r.ic_FlashRate, Big);
    v("box-colour", r.ic_BoxColour, Big);
    v("erase-colour", r.ic_CursorCol, Big);
    v("draw-colour", r.ic_CursorAlt, Big);
    v("reserved", r.ic_dummy2, Little);
}

template <class V>
constexpr void Fields(AscText &r, V &&v) {
    using enum FieldOrder;
    v("file", r.atx_FileName, Text);
    v("font", r.atx_FontName, Text);
    v("type", r.atx_TextType, Byte);
    v("style", r.atx_Style, Byte);
    v("size", r.atx_Size, Big);
    v("x", r.atx_XPos, Big);
    v("y", r.atx_YPos, Big);
    v("colour", r.atx_Colour, Big);
    v("line-delta", r.atx_LineDelta, Big);
    v("reserved", r.atx_dummy, Little);
}

template <class V>
constexpr void Fields(Sample &r, V &&v) {
    using enum FieldOrder;
    v("file", r.sa_FileName, Text);
    v("command", r.sa_AudioComm, Byte);
    v("type", r.sa_AudioType, Byte);
    v("pad1", r.sa_PadByte1, Byte);
    v("loops", r.sa_Loops, Big);
    v("delay", r.sa_Delay.Raw, Little);
    v("reserved", r.sa_Reserved, Little);
}

template <class V>
constexpr void Fields(ComputerAudio &r, V &&v) {
    using enum FieldOrder;
    v("file", r.ca_AudioName, Text);
    v("type", r.ca_AudioType, Byte);
    v("pad1", r.ca_dummy1, Byte);
    v("delay-secs", r.ca_DelaySecs, Little);
    v("delay-tenths", r.ca_DelayTenths, Little);
    v("loops", r.ca_SampleLoops, Big);
    v("reserved", r.ca_dummy2, Little);
}

template <class V>
constexpr void Fields(CDAudio &r, V &&v) {
    using enum FieldOrder;
    v("track", r.cda_track, Big);
    v("index", r.cda_index, Big);
    v("start-msf", r.cda_startmsf, Byte);
    v("start-min", r.cda_startmin, Byte);
    v("start-sec", r.cda_startsec, Byte);
    v("start-frame", r.cda_startfra, Byte);
    v("end-msf", r.cda_endmsf, Byte);
    v("end-min", r.cda_endmin, Byte);
    v("end-sec", r.cda_endsec, Byte);
    v("end-frame", r.cda_endfra, Byte);
    v("volume", r.cda_volume, Big);
    v("type", r.cda_type, Byte);
    v("pad1", r.cda_dummy1, Byte);
    v("reserved", r.cda_dummy2, Little);
}

template <class V>
constexpr void Fields(FMAudio &r, V &&v) {
    using enum FieldOrder;
    v("file", r.fm_FileName, Text);
    v("action", r.fm_Action, Byte);
    v("reserved", r.fm_Reserved, Byte);
    v("pad1", r.fm_Unused, Byte);
    v("loops", r.fm_Loops, Big);
    v("reserved", r.fm_Reserved2, Little);
}

template <class V>
constexpr void Fields(Event &r, V &&v) {
    using enum FieldOrder;
    v("type", r.ev_EventType, Byte);
    v("pad1", r.ev_dummy1, Byte);
    v("point-pairs", r.ev_PointPairs, Big);
    v("min-x", r.ev_MinX, Big);
    v("min-y", r.ev_MinY, Big);
    v("max-x", r.ev_MaxX, Big);
    v("max-y", r.ev_MaxY, Big);
    v("secs", r.ev_Secs, Big);
    v("tenths", r.ev_Tenths, Big);
    v("active-frames", r.ev_NumActiveFrames, Big);
    v("avenue-count", r.ev_NumAvenues, Big);
    v("reserved", r.ev_dummy, Little);
}

template <class V>
constexpr void Fields(Point &r, V &&v) {
    using enum FieldOrder;
    v("x", r.x, Big);
    v("y", r.y, Big);
}

template <class V>
constexpr void Fields(EventAvenue &r, V &&v) {
    using enum FieldOrder;
    v("file", r.eav_FileName, Text);
    v("type", r.eav_AvenueType, Byte);
    v("options", r.eav_AvenueOptions, Byte);
    v("chance", r.eav_Chance, Big);
    v("reserved", r.eav_dummy, Little);
}

// The number of bytes a record takes in the file.
template <class R>
constexpr std::size_t RecordSize() {
    R r{};
    std::size_t n = 0;
    Fields(r, [&n](const char *, auto &m, FieldOrder) { n += sizeof m; });
    return n;
}
