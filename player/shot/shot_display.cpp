// The current shot's backdrop animation and text, handed to graphics.
#include "player/graphics/display.h"
#include "player/shot/shot.h"

int StartAnimation(ViewPtr AView) {
    return StartViewAnimation(AView, CurrentShot ? CurrentShot->Gr.gr_Rate : 0,
                              CurrentShot ? CurrentShot->Gr.gr_AnimFrames : 0);
}

int Animate(ViewPtr AView) {
    // Only a shot whose backdrop is an animation animates.
    if (!CurrentShot || CurrentShot->Gr.gr_BackDropType != 1) return 0;
    return AnimateView(AView, CurrentShot->Gr.gr_Rate, CurrentShot->Gr.gr_AnimLoops);
}

int DoText(ViewPtr AView) {
    if (!CurrentShot) return 0;
    const AscText &t = CurrentShot->Tx;
    return DrawViewText(AView, CurrentShot->Text, t.atx_XPos, t.atx_YPos, t.atx_Colour,
                        t.atx_LineDelta);
}
