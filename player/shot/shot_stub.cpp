// Stand-in for the shot engine until shot files can be read.
#include "player/shot/scores.h"
#include "player/shot/shot_runner.h"

void InitScores() {}
int ExecuteShot(const char *) { return -1; }
