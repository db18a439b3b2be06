// Stand-in for the graphics code until the VGA model and views are built.
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"

ViewPtr CurrentView = nullptr;
ViewPtr NewView = nullptr;
std::int16_t RMPalFix = 0;

void InitViews() {}
ViewPtr StartingView() { return nullptr; }
int ViewHWInit(ViewPtr, int) { return 0; }
int CheckVGA() { return 0; }
int FindRMDriver() { return 0; }
int FindPalFix() { return 0; }
void EnabStickyPal() {}
void DisabStickyPal() {}
void VGATextMode() {}
void UpdateRM() {}  // stand-in for the stream engine

// Stand-ins for the stream engine: views without drawing.
#include <cstring>

#include "player/startup/services.h"

ViewMode HWViews[kMaxHWViews] = {{3, 4}, {3, 2}, {3, 4}, {3, 2}, {3, 4}, {3, 2}, {3, 8}, {0, 0}};
ViewPtr AllocView() {
    auto *v = static_cast<ViewPtr>(dmalloc(sizeof(ViewRec)));
    if (v) std::memset(v, 0, sizeof *v);
    return v;
}
void DisposeView(ViewPtr view) {
    if (view) dfree(view);
}
int ViewHWBlit(ViewPtr, int, int) { return 0; }
int ViewHWDisplay(ViewPtr, int) { return 0; }
int ViewHWLoadPal(ViewPtr, PalPtr) { return 0; }

// Stand-ins for the shot engine until the display code lands: no picture
// loads, so shots with a picture backdrop fail to start.
#include "player/graphics/display.h"
void ShowPointer(ViewPtr) {}
void UpdatePointer(ViewPtr, int, int) {}
int ViewHWFillRect(ViewPtr, int, int, int, int, int, int) { return -1; }
int GetFrame(const char *) { return 0; }
int Fade(ViewPtr, ViewPtr, int, std::int32_t) { return 0; }
int StartAnimation(ViewPtr) { return 0; }
int Animate(ViewPtr) { return 0; }
