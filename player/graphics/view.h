// SPDX-License-Identifier: GPL-3.0-or-later
// Views: a picture or animation with its mode, palette, frames and XMS block,
// the table of hardware modes and the dispatchers that draw through it.
#pragma once

#include <cstdint>

#include "player/graphics/iff.h"

struct FileInfo;
struct ViewRec;
struct AnimFrame;
using ViewPtr = ViewRec *;
using AnimPtr = AnimFrame *;
using PalPtr = std::uint8_t *;  // 3 bytes an entry (red, green, blue), 0..63
using PlanePtr = char *;
using PointerImage = const std::uint8_t *;  // 16 x 16 bytes: 0 clear, v > 0 colour v - 1

struct AnimFrame {
    AnimPtr LastFr;
    AnimPtr NextFr;
    std::int16_t FrameNum;
    union {
        AnimationHeader Iff;
    } Hdr;
    std::uint8_t *AnimData;    // the delta once fetched: the view's transfer buffer
    std::uint32_t DltaOffset;  // within the view's XMS block
    std::uint32_t DltaSize;
};

struct ViewRec {
    char File[128];
    FileInfo *fi;
    std::int16_t Type;
    std::int16_t AnimType;  // 0 still picture, 1 animation
    std::int16_t CompMode;  // 0 none, 1 ByteRun1
    std::int16_t MaskMode;
    std::int16_t TColour;
    std::int16_t OrigX, OrigY;
    std::int16_t ScreenX, ScreenY;
    std::int16_t NumPlanes;
    std::int16_t PalSize;
    std::int16_t ViewMode;  // index into HWViews
    std::int16_t StoreMode;
    std::int16_t CurBuf;  // page on display
    std::int16_t MemBuf;
    std::int16_t YOffset, XOffset;
    std::int16_t YScrOfs, XScrOfs;
    std::int16_t RowWid;
    std::uint8_t *DataPtr[2];
    std::int32_t DataPos;
    std::int32_t DataLen;
    PlanePtr Planes[2][8];
    PalPtr Pallette;
    std::int16_t NumAnim;
    AnimPtr AnFrames;
    std::int16_t currFrNum;
    std::int16_t numAnLoops;
    AnimPtr currFrame;
    AnimPtr startFrame;
    std::uint32_t AnTime;
    std::uint8_t *XMSBuffer;  // shared transfer buffer, not owned
    std::uint16_t XMSHandle;
    std::uint32_t XMSSize;
    std::int16_t PtrInView;
    std::int16_t PtrX, PtrY;  // in the 320 x 200 mouse space
    DPANChunk DPAN;
};

// The action slots of a mode, in slot order; slots 14..23 are empty everywhere.
struct ViewActions {
    int (*init)(int clr);
    int (*copy)();
    int (*blit)(int from, int to);
    int (*disp)(int buf);
    int (*ldpal)(ViewPtr view, PalPtr pal);
    int (*read)(ViewPtr view, std::uint8_t **body, int buf, int tcol);
    int (*anim)(ViewPtr view, AnimPtr frame, int buf);
    int (*waitsync)(int flag);
    int (*usave)(int x, int y, int buf);
    int (*urest)(int x, int y, int buf);
    int (*crsr)(int x, int y, int buf);
    int (*scrsr)(PointerImage image);
    int (*chr)(int posX, int posY, int col, int buf, int ch);
    int (*frect)(int rX, int rY, int rW, int rH, int rCol, int buf);
    int (*spare[10])();
};

inline constexpr int kModeFlagAlways = 0x0001;
inline constexpr int kModeFlagMemBuf = 0x0002;
inline constexpr int kModeFlagHam = 0x4000;

struct ViewMode {
    char name[32];
    std::int16_t physX, physY;
    std::int16_t physPixBits;
    std::int16_t flags;
    std::int16_t storeType;
    std::int16_t numbuf;
    std::uint16_t sizbuf;
    ViewActions action;
};

inline constexpr int kMaxHWViews = 8;
extern const std::uint8_t DefltPtr[256];

void InitViews();
ViewPtr AllocView();
ViewPtr StartingView();
void DisposeView(ViewPtr view);
AnimPtr AllocAnimFrame();
void DisposeAnimFrame(AnimPtr frame);
void AddToAnimList(AnimPtr theList, AnimPtr NewFrame);
void FreeAnimList(AnimPtr theList);
int SelectViewMode(ViewPtr theView, int wid, int hgt, int planes, int hwspec);

int ViewHWInit(ViewPtr theView, int clr);
int ViewHWBlit(ViewPtr theView, int from, int to);
int ViewHWDisplay(ViewPtr theView, int show);
int ViewHWLoadPal(ViewPtr theView, PalPtr Pal);
int ViewHWRead(ViewPtr theView, int buf);
int ViewHWOverlay(ViewPtr theView, ViewPtr theOverlay, int TransCol);
int ViewHWAnim(ViewPtr theView, AnimPtr theFrame, int buf);
int ViewHWWaitSync(ViewPtr theView, int flag);
int ViewHWUSave(ViewPtr theView, int X, int Y);
int ViewHWURest(ViewPtr theView, int X, int Y);
int ViewHWCrsr(ViewPtr theView, int X, int Y);
int ViewHWSetCrsr(ViewPtr theView, PointerImage image);
int ViewHWPlotChar(ViewPtr theView, int posX, int posY, int Colour, char ch, int buf);
int ViewHWPlotString(ViewPtr theView, int posX, int posY, int Colour, const char *str, int buf);
int ViewHWFillRect(ViewPtr theView, int posX, int posY, int Wid, int Hgt, int Colour, int buf);

void ShowPointer(ViewPtr view);
void HidePointer(ViewPtr view);
void SetPointer(ViewPtr view, PointerImage thePointer);
void UpdatePointer(ViewPtr theView, int newX, int newY);
