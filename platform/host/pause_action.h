// SPDX-License-Identifier: GPL-3.0-or-later
// The script action "pause MS": the host stops for MS milliseconds of wall
// time, as the Pause key does in the window. Virtual time does not move
// meanwhile, so a run with a scripted pause is the same as one without, but
// for how long it takes.
#pragma once

namespace vpc {

void registerPauseScriptAction();

}  // namespace vpc
