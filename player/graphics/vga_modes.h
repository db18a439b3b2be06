// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA layer under the mode table: mode sets, pages, colour table, retrace,
// the mouse pointer, characters and rectangles, the ReelMagic driver calls,
// and the per-mode slot routines that the table holds.
#pragma once

#include <cstdint>

#include "player/graphics/view.h"

// Page sizes of the layouts, in address bytes of each plane.
inline constexpr std::uint16_t kPage320x200 = 0x4000;
inline constexpr std::uint16_t kPage320x400 = 0x8000;
inline constexpr std::uint16_t kPage640x200 = 0x4000;
inline constexpr std::uint16_t kPage640x400 = 0x8000;
inline constexpr std::uint16_t kPage320x200x16 = 0x2000;
inline constexpr int kRowBytes = 80;     // bytes per row in every layout but 0x0D
inline constexpr int kPtrSaveBytes = 5;  // address bytes saved per pointer row
inline constexpr int kPtrRows = 16;
// The screen bytes under the pointer are kept in video memory that no page
// shows: past the picture of the last page (16000 bytes into a 16 KB page,
// 32000 into a 32 KB one), so showing that page never shows them.
inline constexpr std::uint16_t kPtrSaveArea = 0xFE80;
static_assert(3 * kPage320x200 + 200 * kRowBytes <= kPtrSaveArea);
static_assert(kPage320x400 + 400 * kRowBytes <= kPtrSaveArea);
static_assert(kPtrSaveArea + kPtrRows * kPtrSaveBytes <= 0x10000);
inline constexpr std::uint16_t kRMDriverId = 0x524D;

extern const std::uint8_t AttrPalTable[17];

int CheckVGA();
void SetVGA13(int clr);
void SetVGA13I(int clr);
void SetVGA0E(int clr);
void SetVGA11(int clr);
void SetVGA0D(int clr);
void VGABlit13(unsigned from, unsigned to, unsigned count);
void VGADisp13(unsigned start);
void VGASPal13(const std::uint8_t *pal, int count);
void VGAWaitSync();
void VGAWaitNotSync();
void VGAUSav13(unsigned src, unsigned dst, int rows);
void VGAURest13(unsigned dst, unsigned src, int rows);
void VGACrsr13(unsigned rowaddr, int x, int rows, const std::uint8_t *image);
void VGACrsr0E(unsigned rowaddr, int x, int rows, const std::uint8_t *shapes);
void VGAPChar13(unsigned rowaddr, int x, int col, int ch);
void VGAPChar11(unsigned rowaddr, int x, int col, int ch);
void VGARect13(int x, unsigned rowaddr, int w, int h, int col);
void EnabStickyPal();
void DisabStickyPal();
void VGATextMode();
void VGASetOverscan(int colour);
void VGAZapPal();
void GetChSet();
int FindRMDriver();
int FindPalFix();
void UpdateRM();

// Slot routines of the mode table.
int initv13(int clr);
int initv13i(int clr);
int initve(int clr);
int initv11(int clr);
int initv0d(int clr);
int copyv13();
int copyv13i();
int blitv13(int from, int to);
int blitv13i(int from, int to);
int blitve(int from, int to);
int blitv11(int from, int to);
int blitv0d(int from, int to);
int dispv13(int buf);
int dispv13i(int buf);
int dispve(int buf);
int dispv11(int buf);
int dispv0d(int buf);
int ldpalv13(ViewPtr view, PalPtr pal);
int waitsync(int flag);
int usavev13(int x, int y, int buf);
int urestv13(int x, int y, int buf);
int usavev13i(int x, int y, int buf);
int urestv13i(int x, int y, int buf);
int usaveve(int x, int y, int buf);
int urestve(int x, int y, int buf);
int usavev11(int x, int y, int buf);
int urestv11(int x, int y, int buf);
int crsrv13(int x, int y, int buf);
int crsrv13i(int x, int y, int buf);
int crsrve(int x, int y, int buf);
int crsrv11(int x, int y, int buf);
int scrsrv13(PointerImage image);
int scrsrve(PointerImage image);
int charv13(int posX, int posY, int col, int buf, int ch);
int charv13i(int posX, int posY, int col, int buf, int ch);
int charve(int posX, int posY, int col, int buf, int ch);
int charv11(int posX, int posY, int col, int buf, int ch);
int frectv13(int rX, int rY, int rW, int rH, int rCol, int buf);
int frectv13i(int rX, int rY, int rW, int rH, int rCol, int buf);

// Picture and delta routines (slots 5 and 6).
int readv13(ViewPtr theView, std::uint8_t **theBody, int buf, int tcol);
int readv13i(ViewPtr theView, std::uint8_t **theBody, int buf, int tcol);
int readv13h(ViewPtr theView, std::uint8_t **theBody, int buf, int tcol);
int readv13hi(ViewPtr theView, std::uint8_t **theBody, int buf, int tcol);
int readve(ViewPtr theView, std::uint8_t **theBody, int buf, int tcol);
int readv11(ViewPtr theView, std::uint8_t **theBody, int buf, int tcol);
int animv13(ViewPtr theView, AnimPtr theFrame, int buf);
int animv13i(ViewPtr theView, AnimPtr theFrame, int buf);
int animve(ViewPtr theView, AnimPtr theFrame, int buf);
int animv11(ViewPtr theView, AnimPtr theFrame, int buf);
void VGALin13(const std::uint8_t *src, unsigned dst, int count, int skip, int rows);
void VGAOvl13(const std::uint8_t *src, unsigned dst, int count, int skip, int rows, int tcol);
void VGACopy13(const std::uint8_t *p0, const std::uint8_t *p1, const std::uint8_t *p2,
               const std::uint8_t *p3, unsigned dst, int count);
// Apply one plane's op lists (bounded by end) to a page of `rows` rows.
void VGAAnm13(const std::uint8_t *ops, const std::uint8_t *end, unsigned page, int rows, int plane);
void VGAAnm11(const std::uint8_t *ops, const std::uint8_t *end, unsigned page, int rows, int plane);
