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
