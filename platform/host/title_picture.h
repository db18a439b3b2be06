// SPDX-License-Identifier: GPL-3.0-or-later
// The picture qvx-play's launcher shows for a game: its title screen, taken
// on the game's first start as the first picture that stays on the screen
// for two seconds of virtual time (--title-picture=FILE.png).
#pragma once

#include <string>

namespace vpc {

class Machine;

// Watches the machine's screen and writes FILE once, when a picture has
// stayed up long enough. Nothing happens when FILE is empty.
void watchForTitlePicture(Machine &m, const std::string &file);

}  // namespace vpc
