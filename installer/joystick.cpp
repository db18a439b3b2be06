// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick/gamepad calibration and the arrow test screen.
#include <cstdlib>

#include "common/gameport.h"
#include "installer/inst_state.h"
#include "installer/operations.h"
#include "installer/screen.h"

namespace inst {

namespace {

struct Arrow {
    int code;
    int x, y;                // shaft end
    int h1x, h1y, h2x, h2y;  // head strokes' ends
};
constexpr int kCx = 160, kCy = 136;
constexpr Arrow kArrows[8] = {
    {8, 160, 110, 168, 118, 152, 118}, {9, 186, 110, 186, 118, 178, 110},
    {1, 186, 136, 178, 144, 178, 128}, {5, 186, 162, 186, 154, 178, 162},
    {4, 160, 162, 168, 154, 152, 154}, {6, 134, 162, 134, 154, 142, 162},
    {2, 134, 136, 142, 128, 142, 144}, {10, 134, 110, 142, 110, 134, 118},
};

void DrawArrow(const Arrow &a, std::uint8_t colour) {
    DrawThickLine(kCx, kCy, a.x, a.y, colour);
    DrawThickLine(a.x, a.y, a.h1x, a.h1y, colour);
    DrawThickLine(a.x, a.y, a.h2x, a.h2y, colour);
}

void TitleBox(int y, int h, int titleY, const char *title) {
    RestoreBackground();
    ShadeBox(24, y, 272, h);
    DrawTextCentred(titleY, kGreen, title);
}

}  // namespace

void DrawThickLine(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    const bool wide = dx > dy;
    int err = dx - dy;
    int x = x1, y = y1;
    for (;;) {
        PutPixel(x, y, colour);
        if (wide) {
            PutPixel(x, y - 1, colour);
            PutPixel(x, y + 1, colour);
        } else {
            PutPixel(x - 1, y, colour);
            PutPixel(x + 1, y, colour);
        }
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void ConfigureJoystick() {
    MenuLeave = true;
    const char *title = "-- Joystick/GamePad CONFIGURATION --";
    FlushKeys();
    bool asked = false;
    for (;;) {
        FlushKeys();
        if (!asked) {
            TitleBox(100, 80, 106, title);
            DrawTextCentred(130, kWhite, "Press ENTER to configure or");
            DrawTextCentred(142, kWhite, "ESC if no Joystick/GamePad connected");
            CopyRows(Image::Back, Image::Screen, 60, 138);
            int k = 0;
            while (k != 13 && k != 27) {
                while (!KeyWaiting()) Pass();
                k = ReadKey();
                if (k == 0) ReadKey();
            }
            if (k == 27) {
                S.JoyLeft = S.JoyRight = S.JoyUp = S.JoyDown = 0;
                return;
            }
            asked = true;
        }
        TitleBox(100, 80, 106, title);
        DrawTextCentred(130, kWhite, "Press UP & LEFT then press FIRE");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        if (inst::MeasureUpperLeft() != 0) {
            asked = false;
            continue;
        }
        DrawTextCentred(140, kWhite, "Press DOWN & RIGHT then press FIRE");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        inst::MeasureLowerRight();
        inst::CalibrateGamePad();
        S.JoyLeft = ::JoyLeft;
        S.JoyRight = ::JoyRight;
        S.JoyUp = ::JoyUp;
        S.JoyDown = ::JoyDown;

        TitleBox(70, 120, 76, "-- Testing Joystick/GamePad --");
        DrawTextCentred(88, kWhite, "Does the joystick/GamePad");
        DrawTextCentred(96, kWhite, "respond correctly?");
        DrawTextCentred(170, kWhite, "Press ESC to reconfigure or");
        DrawTextCentred(179, kWhite, "ENTER to accept settings");
        CopyRows(Image::Back, Image::Screen, 60, 138);
        FlushKeys();
        while (!KeyWaiting()) {
            for (const Arrow &a : kArrows) DrawArrow(a, kBlue);
            DrawText(70, 132, kBlue, "FIRE 1");
            DrawText(210, 132, kBlue, "FIRE 2");
            const int bits = inst::ReadGamePad();
            for (const Arrow &a : kArrows)
                if (a.code == (bits & 0x0F)) DrawArrow(a, kWhite);
            if (bits & 0x10) DrawText(70, 132, kWhite, "FIRE 1");
            if (bits & 0x20) DrawText(210, 132, kWhite, "FIRE 2");
            CopyRows(Image::Back, Image::Screen, 60, 138);
            Pass();
        }
        const int k = ReadKey();
        if (k == 0) ReadKey();
        if (k == 13) return;
    }
}

}  // namespace inst
