// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/display_fit.h"

#include <algorithm>
#include <cmath>

namespace vpc {

Rect fitPicture(int windowW, int windowH, int pictureW, int pictureH, ScaleMode mode, int aspectW,
                int aspectH) {
    Rect r;
    if (windowW <= 0 || windowH <= 0 || pictureW <= 0 || pictureH <= 0) return r;
    if (mode == ScaleMode::Integer) {
        // Whole factors in each direction; among those whose shown aspect is
        // 4:3 within 1% (320 x 200 needs 5 x 6), the largest picture.
        const double target = static_cast<double>(aspectW) / aspectH;
        int bestArea = 0;
        double bestErr = 0;
        for (int sx = 1; sx * pictureW <= windowW; ++sx) {
            for (int sy = 1; sy * pictureH <= windowH; ++sy) {
                double shown = static_cast<double>(sx * pictureW) / (sy * pictureH);
                double err = std::abs(shown / target - 1.0);
                if (err > 0.01 + 1e-9) continue;
                int area = sx * pictureW * sy * pictureH;
                if (area > bestArea || (area == bestArea && err < bestErr)) {
                    bestArea = area;
                    bestErr = err;
                    r.w = sx * pictureW;
                    r.h = sy * pictureH;
                }
            }
        }
        if (bestArea == 0) mode = ScaleMode::Smooth;  // no whole factors fit: letterboxed 4:3
    }
    if (mode != ScaleMode::Integer) {
        r.w = windowW;
        r.h = static_cast<int>(static_cast<long long>(windowW) * aspectH / aspectW);
        if (r.h > windowH) {
            r.h = windowH;
            r.w = static_cast<int>(static_cast<long long>(windowH) * aspectW / aspectH);
        }
    }
    r.x = (windowW - r.w) / 2;
    r.y = (windowH - r.h) / 2;
    return r;
}

void windowToPicture(const Rect &dest, int pictureW, int pictureH, int wx, int wy, int &px,
                     int &py) {
    if (dest.w <= 0 || dest.h <= 0) {
        px = py = 0;
        return;
    }
    long long x = static_cast<long long>(wx - dest.x) * pictureW / dest.w;
    long long y = static_cast<long long>(wy - dest.y) * pictureH / dest.h;
    px = static_cast<int>(std::clamp<long long>(x, 0, pictureW - 1));
    py = static_cast<int>(std::clamp<long long>(y, 0, pictureH - 1));
}

}  // namespace vpc
