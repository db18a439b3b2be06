// Stand-in for the shot engine until shot files can be read.
#include "player/shot/scores.h"
#include "player/shot/shot_runner.h"

void InitScores() {}
int ExecuteShot(const char *) { return -1; }

// Stand-ins for the stream engine until the score store exists: every register reads 0.
void AssignNXLScore(std::int16_t, std::int16_t) {}
std::int16_t GetNXLScore(std::int16_t) { return 0; }
