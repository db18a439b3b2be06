// Views: a picture or animation with its mode, palette, frames and XMS block.
#pragma once

#include <cstdint>

using PalPtr = std::uint8_t *;  // 3 bytes an entry (red, green, blue), 0..63

struct ViewRec {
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
    PalPtr Pallette;
    std::int16_t currFrNum;  // the animation frame shown, from 1
    std::uint16_t XMSHandle;
};
using ViewPtr = ViewRec *;

inline constexpr int kModeFlagMemBuf = 0x0002;

struct ViewMode {
    std::int16_t flags;
    std::int16_t numbuf;
};

inline constexpr int kMaxHWViews = 8;
extern ViewMode HWViews[kMaxHWViews];
extern ViewPtr CurrentView;
extern ViewPtr NewView;

void InitViews();
ViewPtr AllocView();
ViewPtr StartingView();
void DisposeView(ViewPtr view);
int ViewHWInit(ViewPtr theView, int clr);
int ViewHWBlit(ViewPtr theView, int from, int to);
int ViewHWDisplay(ViewPtr theView, int show);
int ViewHWLoadPal(ViewPtr theView, PalPtr Pal);

// The mouse pointer and the fill used by the cursor box.
void ShowPointer(ViewPtr view);
void UpdatePointer(ViewPtr theView, int newX, int newY);
int ViewHWFillRect(ViewPtr theView, int posX, int posY, int Wid, int Hgt, int Colour, int buf);
