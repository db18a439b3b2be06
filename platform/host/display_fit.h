// SPDX-License-Identifier: GPL-3.0-or-later
// Where a scanned-out picture goes in a window: 4:3 aspect correction (the
// VGA's 320 x 200 and 640 x 400 pixels are not square), letterboxing, and
// sharp, smooth or integer scaling.
#pragma once

namespace vpc {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Sharp: whole-factor nearest-neighbour pre-scale, then a linear scale to the
// final size. Smooth: one linear scale. Integer: whole factors per axis.
enum class ScaleMode { Sharp, Smooth, Integer };

// The largest 4:3 rectangle (or `aspectW:aspectH`) that fits the window,
// centred. In integer mode the picture is scaled by a whole factor in each
// direction whose shown aspect is 4:3 within 1%; where no such picture fits
// the window, it is the 4:3 rectangle of the other modes.
Rect fitPicture(int windowW, int windowH, int pictureW, int pictureH, ScaleMode mode,
                int aspectW = 4, int aspectH = 3);

// Maps a window position to picture coordinates through the letterbox,
// clamped to the picture.
void windowToPicture(const Rect &dest, int pictureW, int pictureH, int wx, int wy, int &px,
                     int &py);

}  // namespace vpc
