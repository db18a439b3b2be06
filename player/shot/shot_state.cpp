// SPDX-License-Identifier: GPL-3.0-or-later
// The shot engine's state record.
#include "player/shot/private/shot_state.h"

void ShotReset() {
    auto avenue = TheShotState().AvenueRandom;
    auto score = TheShotState().ScoreRandom;
    TheShotState() = ShotState{};
    TheShotState().AvenueRandom = avenue;
    TheShotState().ScoreRandom = score;
}

Shot *CurrentShot() {
    return TheShotState().CurrentShot;
}
void SetCurrentShot(Shot *shot) {
    TheShotState().CurrentShot = shot;
}
