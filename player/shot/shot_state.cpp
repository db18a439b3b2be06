// The shot engine's state record.
#include "player/shot/shot_state.h"
