// SPDX-License-Identifier: GPL-3.0-or-later
// Byte layout of the records in a shot file.
//
// Decoders read a record from the first `size` bytes of a chunk's data; the
// caller guarantees that many bytes. Fields the player converts are
// big-endian in the file; the others are carried exactly as stored (read
// here in the little-endian order the machine would see them in), so that
// encoding a decoded record gives back the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/shot/shot.h"

constexpr std::size_t kGfx2Size = 110;
constexpr std::size_t kInputSize = 24;
constexpr std::size_t kAscTextSize = 88;
constexpr std::size_t kSampleSize = 90;
constexpr std::size_t kComputerAudioSize = 48;
constexpr std::size_t kCDAudioSize = 28;
constexpr std::size_t kFMAudioSize = 102;
constexpr std::size_t kEventSize = 44;
constexpr std::size_t kPointSize = 4;
constexpr std::size_t kEventAvenueSize = 48;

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

void EncodeGfx2(const Gfx2 &r, std::uint8_t *p);
void EncodeInput(const Input &r, std::uint8_t *p);
void EncodeAscText(const AscText &r, std::uint8_t *p);
void EncodeSample(const Sample &r, std::uint8_t *p);
void EncodeComputerAudio(const ComputerAudio &r, std::uint8_t *p);
void EncodeCDAudio(const CDAudio &r, std::uint8_t *p);
void EncodeFMAudio(const FMAudio &r, std::uint8_t *p);
void EncodeEvent(const Event &r, std::uint8_t *p);
void EncodePoint(const Point &r, std::uint8_t *p);
void EncodeEventAvenue(const EventAvenue &r, std::uint8_t *p);
