// SPDX-License-Identifier: GPL-3.0-or-later
// The current shot's backdrop animation and text, handed to graphics.
#include "player/graphics/display.h"
#include "player/shot/private/shot_state.h"
#include "player/shot/shot.h"

int StartAnimation(ViewPtr AView) {
    return StartViewAnimation(
        AView, TheShotState().CurrentShot ? TheShotState().CurrentShot->Gr.gr_Rate : 0,
        TheShotState().CurrentShot ? TheShotState().CurrentShot->Gr.gr_AnimFrames : 0);
}

int Animate(ViewPtr AView) {
    // Only a shot whose backdrop is an animation animates.
    if (!TheShotState().CurrentShot || TheShotState().CurrentShot->Gr.gr_BackDropType != 1)
        return 0;
    return AnimateView(AView, TheShotState().CurrentShot->Gr.gr_Rate,
                       TheShotState().CurrentShot->Gr.gr_AnimLoops);
}

int DoText(ViewPtr AView) {
    if (!TheShotState().CurrentShot) return 0;
    const AscText &t = TheShotState().CurrentShot->Tx;
    return DrawViewText(AView, TheShotState().CurrentShot->Text, t.atx_XPos, t.atx_YPos,
                        t.atx_Colour, t.atx_LineDelta);
}
