// SPDX-License-Identifier: GPL-3.0-or-later
// One bar of the cursor box, filled in a page of the screen in every picture
// mode. Hot spots, like the mouse pointer, live in the 320 x 200 space of
// MouseX/MouseY whatever the mode, so a bar is scaled to the screen the way
// the pointer is: tall modes double its rows, 640-pixel modes its columns.
#pragma once

#include "player/graphics/vga_modes.h"
#include "player/graphics/view.h"

// Fills the bar with corners (x1, y1) and (x2, y2), bounds included, in the
// 320 x 200 space, clipped to it, in colour `colour` on page `page`. Modes
// whose table has a rectangle routine use it; the 640-pixel 16-colour modes,
// which have none, are filled here. Returns -1 when the mode can draw no bar.
int FillCursorBar(ViewPtr view, int x1, int y1, int x2, int y2, int colour, int page);

// Fills w x h pixels from column x in the 16-colour planar layout whose top
// row starts at address rowaddr (rowBytes a row), with write mode 2.
void VGARectPlanar(int x, unsigned rowaddr, int w, int h, int col, int rowBytes = kRowBytes);
