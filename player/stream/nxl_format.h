// SPDX-License-Identifier: GPL-3.0-or-later
// NXL stream files: frame types, field offsets and the big-endian field readers.
//
// Every frame starts with the same 16-byte prefix; the screen header, input and
// bar frames are 64 bytes long, the others say their length in Size. Numbers are
// big-endian. Readers work on a span and read 0 past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nxl {

inline constexpr std::size_t kHeaderBytes = 64;  // every frame header, the screen header too
inline constexpr std::size_t kInputEntries = 8;  // entries of an input table
inline constexpr std::size_t kInputEntryBytes = 5;
inline constexpr std::uint32_t kMaxSliceSize = 65536;     // audio and effect frames must be smaller
inline constexpr std::uint16_t kStreamAudioRate = 16000;  // the only rate the stream sound plays at
inline constexpr std::uint16_t kMaxScreenWidth = 320;     // streams play on the 320 x 200 screen
inline constexpr std::uint16_t kMaxScreenHeight = 200;

// Frame types.
inline constexpr std::uint8_t kGraphics = 3;
inline constexpr std::uint8_t kAudio = 4;
inline constexpr std::uint8_t kInput = 5;
inline constexpr std::uint8_t kEffect = 6;
inline constexpr std::uint8_t kBar = 7;
inline constexpr std::uint8_t kEnd = 0xFF;

// Frame prefix.
inline constexpr std::size_t kType = 0, kFlags = 1, kStream = 2, kSize = 4, kFrame = 8,
                             kTimeCode = 12;
// Screen header.
inline constexpr std::size_t kVersion = 16, kSWidth = 20, kSHeight = 22, kSDepth = 24,
                             kSViewMode = 26, kGfxBuffSize = 30, kAudioRate = 34,
                             kAudioBuffers = 38;
// Graphics frame.
inline constexpr std::size_t kGWidth = 16, kGLines = 18, kGX = 20, kGY = 22, kGMode = 24,
                             kGShow = 25, kGColours = 26, kFXStart = 32, kFXLength = 34;
// Audio and effect frames.
inline constexpr std::size_t kAudioBytes = 18, kFXTotal = 26, kAudioFlags = 28;
// Input frame.
inline constexpr std::size_t kInputEvents = 16;
// Bar frame.
inline constexpr std::size_t kBarSlot = 16, kBarScore = 18, kBarX = 20, kBarY = 22, kBarThick = 24,
                             kBarUnit = 26, kBarColour = 28, kBarVertical = 30;

// InpEvent fields, relative to the entry.
inline constexpr std::size_t kInpType = 0, kInpCode = 1, kInpTest = 2, kInpScore = 3, kInpValue = 4;

// Flag bits.
inline constexpr std::uint8_t kFlagPC = 0x01;       // screen header: a PC file
inline constexpr std::uint8_t kFlagNoKeys = 0x01;   // other frames: no key check after it
inline constexpr std::uint8_t kModeStretch = 0x01;  // GMode
inline constexpr std::uint8_t kModeDouble = 0x02;
inline constexpr std::uint8_t kModeSpace = 0x04;
inline constexpr std::uint8_t kShowKeepPal = 0x01;  // GShow
inline constexpr std::uint8_t kShowFlip = 0x04;
inline constexpr std::uint8_t kShowBar0 = 0x08;
inline constexpr std::uint8_t kShowBar1 = 0x10;
inline constexpr std::uint16_t kAudioMore = 0x1000;    // AudioFlags, audio frames
inline constexpr std::uint16_t kEffectStart = 0x0002;  // AudioFlags, effect frames

inline constexpr char kVersion1[4] = {'N', 'X', 'L', '1'};
inline constexpr char kVersion2[4] = {'N', 'X', 'L', '2'};

using Bytes = std::span<const std::uint8_t>;

inline std::uint8_t get8(Bytes b, std::size_t at) {
    return at < b.size() ? b[at] : 0;
}
inline std::uint16_t get16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(get8(b, at) << 8 | get8(b, at + 1));
}
inline std::uint32_t get32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(get16(b, at)) << 16 | get16(b, at + 2);
}
inline void put8(std::span<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    if (at < b.size()) b[at] = v;
}
inline void put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    put8(b, at, static_cast<std::uint8_t>(v >> 8));
    put8(b, at + 1, static_cast<std::uint8_t>(v));
}
inline void put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v >> 16));
    put16(b, at + 2, static_cast<std::uint16_t>(v));
}

// Source bytes of one picture line: 256 colours GWidth, 16 colours a plane line per bit.
inline std::uint32_t lineBytes(std::uint16_t gwidth, std::uint8_t depth) {
    return depth > 4 ? gwidth : static_cast<std::uint32_t>(gwidth / 8) * depth;
}

}  // namespace nxl
