// SPDX-License-Identifier: GPL-3.0-or-later
// Hot spots, the cursor box and keypad mode.
#include "player/shot/hotspots.h"

#include <algorithm>
#include <cstdlib>

#include "player/events/cursor_bar.h"
#include "player/graphics/graphics.h"
#include "player/graphics/view.h"
#include "player/shot/avenues.h"
#include "player/shot/private/shot_state.h"

static bool between(int v, int a, int b) {
    return (v >= a && v <= b) || (v >= b && v <= a);
}

int Intersect(int x, int y, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return 0;
    if (y1 == y2) return y == y1 && between(x, x1, x2);  // a point on a horizontal edge counts it
    if (x1 == x2) return between(y, y1, y2) && x >= x1;
    if (!between(y, y1, y2)) return 0;
    std::int32_t xc = x1 + (static_cast<std::int32_t>(x2 - x1) * (y - y1)) / (y2 - y1);
    return x >= xc;
}

int PtInPoly(int x, int y, int count, const Point *points) {
    if (!points || count < 1) return 0;
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        const Point &a = points[i];
        const Point &b = points[(i + 1) % count];
        crossings += Intersect(x, y, a.x, a.y, b.x, b.y);
    }
    return crossings & 1;
}

EventList *CheckOverButton(int x, int y) {
    if (!TheShotState().CurrentShot) return nullptr;
    for (EventList *e = TheShotState().CurrentShot->Events; e; e = e->NextEv) {
        const Event &ev = e->Ev;
        if (x < ev.ev_MinX || x > ev.ev_MaxX || y < ev.ev_MinY || y > ev.ev_MaxY) continue;
        if (PtInPoly(x, y, std::min(ev.ev_PointPairs, e->PointCount), e->Points)) return e;
    }
    return nullptr;
}

static std::int32_t distance2(int dx, int dy) {
    return static_cast<std::int32_t>(dx) * dx + static_cast<std::int32_t>(dy) * dy;
}

// The compass direction from p to s.
static int directionOf(int dx, int dy) {
    int r1 = dy == 0 ? 3 : std::abs(dx) / std::abs(dy);
    int r2 = dx == 0 ? 3 : std::abs(dy) / std::abs(dx);
    if (r1 < 2 && r2 < 2) {
        if (dx > 0) return dy > 0 ? kDirDownRight : kDirUpRight;
        return dy > 0 ? kDirDownLeft : kDirUpLeft;
    }
    if (r2 >= 2) return dy > 0 ? kDirDown : kDirUp;
    return dx > 0 ? kDirRight : kDirLeft;
}

EventList *CalcButtonPaths(EventList *events) {
    for (EventList *e = events; e; e = e->NextEv) {
        if (e->Ev.ev_EventType != kEvHotSpot) continue;
        e->CentreX = static_cast<std::int16_t>(e->Ev.ev_MinX + (e->Ev.ev_MaxX - e->Ev.ev_MinX) / 2);
        e->CentreY = static_cast<std::int16_t>(e->Ev.ev_MinY + (e->Ev.ev_MaxY - e->Ev.ev_MinY) / 2);
    }
    EventList *first = nullptr;
    std::int32_t best = 0;
    for (EventList *p = events; p; p = p->NextEv) {
        if (p->Ev.ev_EventType != kEvHotSpot) continue;
        std::int32_t d =
            distance2(p->CentreX - TheShotState().EventMidX, p->CentreY - TheShotState().EventMidY);
        if (!first || d < best) {
            first = p;
            best = d;
        }
        for (auto &c : p->JoyCompass) c = nullptr;
        for (EventList *s = events; s; s = s->NextEv) {
            if (s == p || s->Ev.ev_EventType != kEvHotSpot) continue;
            int dx = s->CentreX - p->CentreX, dy = s->CentreY - p->CentreY;
            EventList *&slot = p->JoyCompass[directionOf(dx, dy)];
            if (!slot || distance2(dx, dy) <
                             distance2(slot->CentreX - p->CentreX, slot->CentreY - p->CentreY))
                slot = s;
        }
        // Directions without a neighbour of their own take a diagonal one.
        EventList **c = p->JoyCompass;
        auto fill = [c](int from, int a, int b) {
            if (!c[from]) return;
            if (!c[a]) c[a] = c[from];
            if (!c[b]) c[b] = c[from];
        };
        fill(kDirUpRight, kDirUp, kDirRight);
        fill(kDirDownRight, kDirDown, kDirRight);
        fill(kDirUpLeft, kDirUp, kDirLeft);
        fill(kDirDownLeft, kDirDown, kDirLeft);
    }
    TheShotState().EventMidX = 0;
    TheShotState().EventMidY = 0;
    return first;
}

void DoCursorMovement(int direction) {
    if (!TheShotState().CurrentShot || !TheShotState().CurrentShot->CurrEvent || direction < 0 ||
        direction > 7)
        return;
    EventList *cur = TheShotState().CurrentShot->CurrEvent;
    EventList *t = cur->JoyCompass[direction];
    if (!t || t == cur) return;
    DrawCursor(CurrentView(), cur, 0);
    DrawCursor(CurrentView(), t, 1);
    TheShotState().CurrentShot->CurrEvent = t;
}

void ExecuteCursor() {
    if (TheShotState().CurrentShot && TheShotState().CurrentShot->CurrEvent)
        ExecuteAvenue(PickAvenue(TheShotState().CurrentShot->CurrEvent));
}

void ExecuteKeypadA() {
    if (!TheShotState().CurrentShot) return;
    for (EventList *e = TheShotState().CurrentShot->Events; e; e = e->NextEv)
        if (e->Ev.ev_EventType == kEvHotSpot) {
            ExecuteAvenue(PickAvenue(e));
            return;
        }
}

void DBRectFill(ViewPtr view, int x1, int y1, int x2, int y2, int colour) {
    // Both pages, so the box survives the page flips of an animated backdrop.
    for (int page = 0; page < 2; ++page) FillCursorBar(view, x1, y1, x2, y2, colour, page);
}

void DrawCursor(ViewPtr view, EventList *ev, int draw) {
    if (!ev || !TheShotState().CurrentShot) return;
    const Input &in = TheShotState().CurrentShot->In;
    if (in.ic_CursorAlt == in.ic_CursorCol) return;
    int lx = ev->Ev.ev_MinX, ly = ev->Ev.ev_MinY, rx = ev->Ev.ev_MaxX, ry = ev->Ev.ev_MaxY;
    int w = std::min<int>(in.ic_BoxWidth, rx - lx);
    int h = std::min<int>(in.ic_BoxWidth, ry - ly);
    int c = draw ? in.ic_CursorAlt : in.ic_CursorCol;
    if (in.ic_InputType == 6) {
        DBRectFill(view, lx, ly, rx, ly + h, c);
        DBRectFill(view, lx, ry - h, rx, ry, c);
        DBRectFill(view, lx, ly, lx + w, ry, c);
        DBRectFill(view, rx - w, ly, rx, ry, c);
    } else if (in.ic_InputType == 7) {
        int qx = (rx - lx) / 4, qy = (ry - ly) / 4;
        DBRectFill(view, lx, ly, lx + qx, ly + h, c);
        DBRectFill(view, rx - qx, ly, rx, ly + h, c);
        DBRectFill(view, lx, ry - h, lx + qx, ry, c);
        DBRectFill(view, rx - qx, ry - h, rx, ry, c);
        DBRectFill(view, lx, ly, lx + w, ly + qy, c);
        DBRectFill(view, lx, ry - qy, lx + w, ry, c);
        DBRectFill(view, rx - w, ly, rx, ly + qy, c);
        DBRectFill(view, rx - w, ry - qy, rx, ry, c);
    }
}
