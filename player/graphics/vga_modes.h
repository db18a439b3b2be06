// VGA card checks, mode sets and the ReelMagic driver.
#pragma once

#include <cstdint>

extern std::int16_t RMPalFix;

int CheckVGA();
int FindRMDriver();
int FindPalFix();
void EnabStickyPal();
void DisabStickyPal();
void VGATextMode();
void UpdateRM();  // re-applies the palette on an MPEG card that needs it
