// Stand-in for the stream engine until streaming is built.
#include "player/stream/stream.h"

int XL_Init() { return 1; }
void XL_UnInit() {}
void XLDoTimer() {}
