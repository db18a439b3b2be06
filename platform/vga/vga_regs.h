// SPDX-License-Identifier: GPL-3.0-or-later
// VGA register ports, indices and bits used by the card model and the BIOS.
#pragma once

#include <cstdint>

namespace vpc {

// Ports (colour addressing; the CRTC and input status 1 also answer at 0x3B4/0x3B5/0x3BA
// when the miscellaneous output register selects monochrome addressing).
inline constexpr std::uint16_t kPortFirst = 0x3B0;
inline constexpr std::uint16_t kPortLast = 0x3DF;
inline constexpr std::uint16_t kPortCrtcIndexMono = 0x3B4;
inline constexpr std::uint16_t kPortCrtcDataMono = 0x3B5;
inline constexpr std::uint16_t kPortStatus1Mono = 0x3BA;
inline constexpr std::uint16_t kPortAttr = 0x3C0;  // index/data, by flip-flop
inline constexpr std::uint16_t kPortAttrRead = 0x3C1;
inline constexpr std::uint16_t kPortMiscWrite = 0x3C2;  // read: input status 0
inline constexpr std::uint16_t kPortSeqIndex = 0x3C4;
inline constexpr std::uint16_t kPortSeqData = 0x3C5;
inline constexpr std::uint16_t kPortPelMask = 0x3C6;
inline constexpr std::uint16_t kPortDacReadIndex = 0x3C7;  // read: DAC state
inline constexpr std::uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kPortDacData = 0x3C9;
inline constexpr std::uint16_t kPortFeatureRead = 0x3CA;
inline constexpr std::uint16_t kPortMiscRead = 0x3CC;
inline constexpr std::uint16_t kPortGfxIndex = 0x3CE;
inline constexpr std::uint16_t kPortGfxData = 0x3CF;
inline constexpr std::uint16_t kPortCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kPortCrtcData = 0x3D5;
inline constexpr std::uint16_t kPortStatus1 = 0x3DA;  // write: feature control

// Input status 1 bits.
inline constexpr std::uint8_t kStatusDisplayDisabled = 0x01;
inline constexpr std::uint8_t kStatusVerticalRetrace = 0x08;

// Sequencer indices and bits.
inline constexpr int kSeqReset = 0x00;
inline constexpr int kSeqClocking = 0x01;  // bit 0: 8-dot characters, bit 3: dot clock / 2
inline constexpr int kSeqMapMask = 0x02;
inline constexpr int kSeqCharMap = 0x03;
inline constexpr int kSeqMemoryMode = 0x04;  // bit 2: odd/even off, bit 3: chain-4
inline constexpr std::uint8_t kSeqClock8Dot = 0x01;
inline constexpr std::uint8_t kSeqOddEvenOff = 0x04;
inline constexpr std::uint8_t kSeqChain4 = 0x08;

// Graphics controller indices and bits.
inline constexpr int kGfxSetReset = 0x00;
inline constexpr int kGfxEnableSetReset = 0x01;
inline constexpr int kGfxColorCompare = 0x02;
inline constexpr int kGfxDataRotate = 0x03;  // bits 0-2 rotate count, bits 3-4 function
inline constexpr int kGfxReadMap = 0x04;
inline constexpr int kGfxMode = 0x05;  // bits 0-1 write mode, bit 3 read mode, bit 4 odd/even
inline constexpr int kGfxMisc = 0x06;
inline constexpr int kGfxColorDontCare = 0x07;
inline constexpr int kGfxBitMask = 0x08;

// CRT controller indices and bits.
inline constexpr int kCrtcHorizDisplayEnd = 0x01;
inline constexpr int kCrtcOverflow = 0x07;     // bit 1: vertical display end bit 8, bit 6: bit 9
inline constexpr int kCrtcMaxScanLine = 0x09;  // bits 0-4 lines per row - 1, bit 7 double scan
inline constexpr int kCrtcCursorStart = 0x0A;
inline constexpr int kCrtcCursorEnd = 0x0B;
inline constexpr int kCrtcStartHigh = 0x0C;
inline constexpr int kCrtcStartLow = 0x0D;
inline constexpr int kCrtcCursorHigh = 0x0E;
inline constexpr int kCrtcCursorLow = 0x0F;
inline constexpr int kCrtcVertRetraceEnd = 0x11;  // bit 7: registers 0-7 write-protected
inline constexpr int kCrtcVertDisplayEnd = 0x12;
inline constexpr int kCrtcOffset = 0x13;
inline constexpr int kCrtcUnderline = 0x14;    // bit 6: doubleword addressing
inline constexpr int kCrtcModeControl = 0x17;  // bit 6: byte mode (else word mode)
inline constexpr int kCrtcRegisters = 0x19;
inline constexpr std::uint8_t kCrtcDoubleScan = 0x80;
inline constexpr std::uint8_t kCrtcDoubleword = 0x40;
inline constexpr std::uint8_t kCrtcByteMode = 0x40;

// Attribute controller indices and bits.
inline constexpr int kAttrPaletteRegs = 16;
inline constexpr int kAttrModeControl = 0x10;  // bit 0 graphics, bit 2 line graphics, bit 3 blink,
                                               // bit 6 256-colour, bit 7 palette bits 5-4 from 0x14
inline constexpr int kAttrOverscan = 0x11;
inline constexpr int kAttrPlaneEnable = 0x12;
inline constexpr int kAttrPanning = 0x13;
inline constexpr int kAttrColorSelect = 0x14;
inline constexpr int kAttrRegisters = 0x15;
inline constexpr std::uint8_t kAttrGraphics = 0x01;
inline constexpr std::uint8_t kAttrLineGraphics = 0x04;
inline constexpr std::uint8_t kAttrBlink = 0x08;
inline constexpr std::uint8_t kAttr256Colour = 0x40;
inline constexpr std::uint8_t kAttrP54Select = 0x80;
inline constexpr std::uint8_t kAttrIndexVideoOn = 0x20;  // palette address source bit of the index

}  // namespace vpc
