// The stream engine's state record.
#include "player/stream/stream_state.h"
