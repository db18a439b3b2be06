// Stand-ins for loading shot samples until the shot records and the 8SVX
// reader are on main: nothing is loaded, so nothing plays.
#include "player/sound/sound.h"

int InitSample(Sample *) {
    return 1;
}
int LoadSample(const char *, std::int16_t) {
    return 1;
}
