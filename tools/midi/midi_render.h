// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool midi render: a song heard as the player plays it.
#pragma once

namespace qvxtool {

// qvxtool midi render IN.mid OUT.wav [--synth fm|gm] [--soundfont FILE]
//                    [--seconds N] [--banks DIR]; argv[0] is "render".
int midiRenderCommand(int argc, char **argv);

}  // namespace qvxtool
