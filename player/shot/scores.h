// The score store and score scripts.
#pragma once

void InitScores();

#include <cstdint>

// The ten score registers exchanged with NXL streams: NXL-SCORE0 .. NXL-SCORE9.
void AssignNXLScore(std::int16_t n, std::int16_t value);
std::int16_t GetNXLScore(std::int16_t n);  // 0 when undefined
