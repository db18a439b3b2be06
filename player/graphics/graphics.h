// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics module as the other modules see it: views (view.h), fades and
// the display (display.h), the screen modes (vga_modes.h), pictures (iff.h),
// and the state they may ask for or set, through the functions below.
#pragma once

#include "player/graphics/display.h"
#include "player/graphics/iff.h"
#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"

// The view on the screen, the one being set up to replace it, the mode table
// and the ReelMagic palette fix, for the other modules.
ViewPtr CurrentView();
void SetCurrentView(ViewPtr v);
ViewPtr NewView();
void SetNewView(ViewPtr v);
const ViewMode &HardwareView(int mode);  // mode 0 .. kMaxHWViews - 1
bool PaletteFixNeeded();
void SetPaletteFix(bool on);

// The module's state on the running machine as a freshly loaded program has it.
void GraphicsReset();
