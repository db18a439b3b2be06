// SPDX-License-Identifier: GPL-3.0-or-later
// Decoders of the records in a shot file, driven by their layouts
// (shot_layout.h).
//
// A decoder reads a record from the first `size` bytes of a chunk's data; the
// caller guarantees that many bytes. Names come back NUL-terminated: a name
// that fills its array in the file is cut so the last byte stays NUL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/shot/shot.h"
#include "player/shot/shot_layout.h"

constexpr std::size_t kGfx2Size = RecordSize<Gfx2>();
constexpr std::size_t kInputSize = RecordSize<Input>();
constexpr std::size_t kAscTextSize = RecordSize<AscText>();
constexpr std::size_t kSampleSize = RecordSize<Sample>();
constexpr std::size_t kComputerAudioSize = RecordSize<ComputerAudio>();
constexpr std::size_t kCDAudioSize = RecordSize<CDAudio>();
constexpr std::size_t kFMAudioSize = RecordSize<FMAudio>();
constexpr std::size_t kEventSize = RecordSize<Event>();
constexpr std::size_t kPointSize = RecordSize<Point>();
constexpr std::size_t kEventAvenueSize = RecordSize<EventAvenue>();

void DecodeGfx2(const std::uint8_t *p, Gfx2 &r);
void DecodeInput(const std::uint8_t *p, Input &r);
void DecodeAscText(const std::uint8_t *p, AscText &r);
void DecodeSample(const std::uint8_t *p, Sample &r);
void DecodeComputerAudio(const std::uint8_t *p, ComputerAudio &r);
void DecodeCDAudio(const std::uint8_t *p, CDAudio &r);
void DecodeFMAudio(const std::uint8_t *p, FMAudio &r);
void DecodeEvent(const std::uint8_t *p, Event &r);
void DecodePoint(const std::uint8_t *p, Point &r);
void DecodeEventAvenue(const std::uint8_t *p, EventAvenue &r);
