// Stand-in for preparing a shot's sample until the shot records are on main:
// nothing is loaded, so nothing plays.
#include "player/sound/sound.h"

int InitSample(Sample *) {
    return 1;
}
