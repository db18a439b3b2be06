// SPDX-License-Identifier: GPL-3.0-or-later
// Setting up a stream: the screen header, the stream sound, and a view for the
// pictures that takes over the screen while the old picture stays visible.
#include <cstring>

#include "player/graphics/graphics.h"
#include "player/graphics/view.h"
#include "player/services/services.h"
#include "player/shot/scores.h"
#include "player/sound/sound.h"
#include "player/stream/nxl_format.h"
#include "player/stream/private/stream_state.h"
#include "player/stream/private/xl_state.h"

using nxl::get16;
using nxl::get32;

namespace {

constexpr int kViewMode256 = 0;  // HWViews: 320 x 200, 256 colours, four 16 KB pages
constexpr int kViewMode16 = 6;   // HWViews: 320 x 200, 16 colours, 8 KB pages
constexpr std::uint16_t kLine256 = 80, kPage256 = 0x4000;
constexpr std::uint16_t kLine16 = 40, kPage16 = 0x2000;
constexpr int kPalBytes = 768;

void setUpSound(nxl::Bytes h) {
    sdblog("Audio stuff!\n\r");
    TheStream().XLAudioRate = TheStream().XLAudioLen =
        static_cast<std::uint16_t>(get32(h, nxl::kAudioRate));
    if (TheStream().XLAudioRate == nxl::kStreamAudioRate) {
        std::memset(TheStream().XLEffectBuf, 0x80,
                    2u * TheStream().XLAudioLen < kXLEffectBufSize ? 2u * TheStream().XLAudioLen
                                                                   : kXLEffectBufSize);
        if (!InitNXLAudio(TheStream().XLAudioRate, TheStream().XLAudioBuf,
                          TheStream().XLAudioBuf + TheStream().XLAudioLen,
                          TheStream().XLAudioBuf + 2 * TheStream().XLAudioLen,
                          TheStream().XLAudioBuf + 3 * TheStream().XLAudioLen))
            TheStream().XLAudioLen = 0;
    } else {
        // Other rates are not played; their slices would not fit the four buffers either.
        TheStream().XLAudioLen = 0;
    }
    sdblog("Done Audio stuff!\n\r");
}

}  // namespace

int CDXLInit(std::uint8_t *ring) {
    nxl::Bytes h(ring, nxl::kHeaderBytes);
    sdblog("in CDXL Init\n\r");
    TheStream().XLInputVersion = 10;
    if (!std::memcmp(ring + nxl::kVersion, nxl::kVersion1, 4) ||
        !std::memcmp(ring + nxl::kVersion, nxl::kVersion2, 4))
        TheStream().XLInputVersion = 1;
    sdblog("Input Version %d\n\r", TheStream().XLInputVersion);
    if (TheStream().XLInputVersion != 1) {
        sdblog("Wrong NXL Version = %4.4s\n\r",
               reinterpret_cast<const char *>(ring + nxl::kVersion));
        CloseDown("Wrong NXL File Version!");
    }
    if (!(ring[nxl::kFlags] & nxl::kFlagPC)) {
        sdblog("Not a PC NXL File!\n\r");
        return -1;
    }
    TheStream().XLReadPos = static_cast<std::uint16_t>(TheStream().XLReadPos + nxl::kHeaderBytes);
    TheStream().XLCurStream = 0;
    TheStream().XLStopEvt = 0;
    TheStream().XLStopNow = 0;
    TheStream().XLNFrames = 0;

    for (int i = 0; i < 10; ++i)
        TheStream().XLScores[i] =
            static_cast<std::uint16_t>(GetNXLScore(static_cast<std::int16_t>(i)));
    sdblog("About to zero input frames XLScore Addr %x XLInput %x\n\r",
           static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(TheStream().XLScores) & 0xFFFF),
           static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(TheStream().XLInput) & 0xFFFF));
    std::memset(TheStream().XLInput, 0, sizeof TheStream().XLInput);

    setUpSound(h);

    std::uint16_t width = get16(h, nxl::kSWidth);
    std::uint16_t height = get16(h, nxl::kSHeight);
    ViewPtr view = AllocView();
    if (!view) return -2;
    int screenX = width <= 320 ? 320 : 640;
    int screenY = height <= 200 ? 200 : 400;
    TheStream().XLPixDepth = h[nxl::kSDepth + 1];
    TheStream().XLStoreType = TheStream().XLPixDepth > 4 ? 1 : 0;
    view->ScreenX = static_cast<std::int16_t>(screenX);
    view->ScreenY = static_cast<std::int16_t>(screenY);
    view->StoreMode = TheStream().XLStoreType;
    view->NumPlanes = TheStream().XLPixDepth > 4 ? 8 : TheStream().XLPixDepth;
    view->PalSize = 256;
    // Only the 320 x 200 screen has line lengths, pages and a mode for streams.
    if (width > nxl::kMaxScreenWidth || height > nxl::kMaxScreenHeight) {
        sdblog("NXL picture %ux%u depth %u not supported\n\r", width, height,
               TheStream().XLPixDepth);
        DisposeView(view);
        return -2;
    }
    TheStream().PalBuf = static_cast<std::uint8_t *>(dmalloc(kPalBytes));
    if (!TheStream().PalBuf) {
        DisposeView(view);
        return -4;
    }
    std::memset(TheStream().PalBuf, 0, kPalBytes);

    if (TheStream().XLStoreType) {
        TheStream().XLScrLinLen = kLine256;
        TheStream().XLBufSiz = kPage256;
        view->ViewMode = kViewMode256;
    } else {
        TheStream().XLScrLinLen = kLine16;
        TheStream().XLBufSiz = kPage16;
        view->ViewMode = kViewMode16;
    }
    TheStream().XLScrPgOfs =
        height == screenY
            ? 0
            : static_cast<std::uint16_t>((screenY - height) / 2 * TheStream().XLScrLinLen);
    TheStream().XLScrLinOfs =
        width == screenX
            ? 0
            : static_cast<std::uint16_t>((screenX - width) / 2 / (TheStream().XLStoreType ? 4 : 8));
    view->Pallette = TheStream().PalBuf;
    view->CurBuf = 0;
    view->MemBuf = (HardwareView(view->ViewMode).flags & kModeFlagMemBuf) ? 1 : 0;
    view->XOffset = view->YOffset = 0;
    view->XScrOfs = static_cast<std::int16_t>(TheStream().XLScrLinOfs);
    view->YScrOfs = static_cast<std::int16_t>(TheStream().XLScrPgOfs);
    view->RowWid = static_cast<std::int16_t>(TheStream().XLScrLinLen);

    // The old picture stays up on the last page until the stream flips; a new
    // mode starts on page 0.
    TheStream().XLShownBuf = 0;
    if (CurrentView()) {
        int last = HardwareView(CurrentView()->ViewMode).numbuf - 1;
        if (CurrentView()->CurBuf != last) {
            ViewHWBlit(CurrentView(), CurrentView()->CurBuf, last);
            ViewHWDisplay(CurrentView(), last);
        }
        TheStream().XLShownBuf = static_cast<std::uint8_t>(last);
    }
    if (!CurrentView() || CurrentView()->ViewMode != view->ViewMode) {
        ViewHWLoadPal(view, view->Pallette);
        ViewHWInit(view, 0);
        TheStream().XLShownBuf = 0;
    }
    if (CurrentView()) DisposeView(CurrentView());
    SetCurrentView(view);
    return 0;
}

int CDXLFree() {
    if (CurrentView()) {
        CurrentView()->CurBuf = TheStream().XLShownBuf;
        CurrentView()->Pallette = nullptr;
    }
    if (TheStream().PalBuf) dfree(TheStream().PalBuf);
    TheStream().PalBuf = nullptr;
    return 0;
}
