// Where a scanned-out picture goes in a window: 4:3 aspect correction (the
// VGA's 320 x 200 and 640 x 400 pixels are not square), letterboxing, and
// integer or smooth scaling.
#pragma once

namespace vpc {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class ScaleMode { Smooth, Integer };

// The largest 4:3 rectangle (or `aspectW:aspectH`) that fits the window,
// centred. In integer mode the picture is scaled by whole factors in each
// direction, chosen so the shown aspect stays as close to 4:3 as possible.
Rect fitPicture(int windowW, int windowH, int pictureW, int pictureH, ScaleMode mode,
                int aspectW = 4, int aspectH = 3);

// Maps a window position to picture coordinates through the letterbox,
// clamped to the picture.
void windowToPicture(const Rect &dest, int pictureW, int pictureH, int wx, int wy, int &px,
                     int &py);

}  // namespace vpc
