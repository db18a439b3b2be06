// The score store and score scripts.
#pragma once

void InitScores();
