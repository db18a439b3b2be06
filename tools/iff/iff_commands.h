// SPDX-License-Identifier: GPL-3.0-or-later
// qvxtool subcommands for pictures: ilbm, anim, iff, render.
#pragma once

namespace tools {

int IlbmCommand(int argc, char **argv);    // ilbm encode IN.png OUT.iff [options]
int AnimCommand(int argc, char **argv);    // anim encode FRAME.png... OUT.anim [options]
int IffCommand(int argc, char **argv);     // iff dump FILE
int RenderCommand(int argc, char **argv);  // render FILE.iff OUT.png [--frame N]

}  // namespace tools
