// The game-port routines shared by the player and the installer.
#pragma once

#include <cstdint>

void MeasureUpperLeft();
void MeasureLowerRight();
void CalibrateGamePad();
int ReadGamePad();
void SetGamePad(std::int16_t x1, std::int16_t x2, std::int16_t y1, std::int16_t y2);
