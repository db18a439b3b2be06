// SPDX-License-Identifier: GPL-3.0-or-later
// Hot spots: which polygon a point lies in, and the keyboard and joystick
// ways of choosing one: the cursor box with its compass of neighbours, and
// keypad mode.
#pragma once

#include <cstdint>

#include "player/shot/shot.h"

// Directions of the compass: 0 up, then clockwise in 45-degree steps.
enum : int {
    kDirUp,
    kDirUpRight,
    kDirRight,
    kDirDownRight,
    kDirDown,
    kDirDownLeft,
    kDirLeft,
    kDirUpLeft
};

EventList *CheckOverButton(int x, int y);
int PtInPoly(int x, int y, int count, const Point *points);
int Intersect(int x, int y, int x1, int y1, int x2, int y2);
EventList *CalcButtonPaths(EventList *events);
void DoCursorMovement(int direction);
void ExecuteCursor();
void ExecuteKeypadA();
void DrawCursor(ViewPtr view, EventList *ev, int draw);
void DBRectFill(ViewPtr view, int x1, int y1, int x2, int y2, int colour);
