// SPDX-License-Identifier: GPL-3.0-or-later
// Planar decoding and palette conversion: the body cursor, ByteRun1, bitplane
// to chunky, palette scaling, delta bit reversal, pointer shifting and HAM.
#pragma once

#include <cstdint>

#include "player/graphics/view.h"

inline constexpr int kRgb332Entries = 258;  // 256 used, 2 spare
inline constexpr int kRgb332Bytes = kRgb332Entries * 3;

int InitVRead(ViewPtr view);
std::uint8_t *VData(int inc, int maxlen);
void EndVRead();
// Decodes one plane row of len bytes from src (at most srcAvail bytes of it)
// into dst; returns the source bytes used. Output past len is never written,
// and a row whose source runs out is completed with zeros.
int DecomPlane(const std::uint8_t *src, int srcAvail, int len, std::uint8_t *dst, int comp);
void MapPlane(const std::uint8_t *src, std::uint8_t *dst, int count, int plane);
// 8 * count chunky pixels at dst from count bytes of each of nplanes (0-8)
// plane rows: bit p of a pixel from plane p, the other bits clear. The same
// as clearing dst and calling MapPlane once per plane.
void ChunkyRow(const std::uint8_t *const *planes, int nplanes, std::uint8_t *dst, int count);
void ShiftPal(std::uint8_t *pal, int num);
std::uint8_t ReverseBits(std::uint8_t b);
// Reverses every data byte of ncols method-5 op lists at data, stopping at end.
void ConvAnim(std::uint8_t *data, const std::uint8_t *end, int ncols);
void ShiftCrsr(const std::uint8_t *src, std::uint8_t *dst, int width, int rows);
std::uint8_t *MakeRGBPal();
int AmTo332(int Pix);
int PalToAm(const std::uint8_t *Pal, int num);
int HAMPix(int lastPix, int thisByt, const std::uint8_t *Pal);
void HAMLine(const std::uint8_t *Pal, std::uint8_t *Buf, int num);
