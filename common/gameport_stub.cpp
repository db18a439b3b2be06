// Stand-in for the game-port routines until the game port is modelled: no stick.
#include "common/gameport.h"

void MeasureUpperLeft() {}
void MeasureLowerRight() {}
void CalibrateGamePad() {}
int ReadGamePad() { return 0; }
void SetGamePad(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
