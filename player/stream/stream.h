// The NXL stream engine.
#pragma once

int XL_Init();
void XL_UnInit();
void XLDoTimer();
